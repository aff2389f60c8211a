#pragma once
// The rows of a device's app list as the backend sends them.

#include <QJsonValue>
#include <QVariantList>

// One AppRow map ("bundle", "name", "canUninstall", "visible") per listed app, in order: "data" is the
// array of apps or an object holding it as "apps"; apps without a bundle or with "visible" false are
// left out.
QVariantList appRowsFromData(const QJsonValue& data);
