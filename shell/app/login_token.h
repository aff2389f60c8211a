#pragma once

#include <QJsonObject>
#include <QString>

// Takes the session token out of a login reply; on failure fills the error text instead.
bool parseLoginToken(const QJsonObject& reply, QString* token = nullptr, QString* error = nullptr);
