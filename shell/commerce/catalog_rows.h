#pragma once
// Catalogue rows as the commerce page reads them, built from the products reply.

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>

// The rows of a products reply: "data" as an array, else its "rows" array, else its "list" array.
QJsonArray catalogSourceRows(const QJsonObject& reply);

// One row (proId, name, cate, days, giftDays, price, switchSku, label); proId is empty for a row
// without a usable id, which the catalogue drops.
QVariantMap catalogRowFromJson(const QJsonObject& row);

QVariantList demoCatalogRows();
