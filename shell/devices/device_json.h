#pragma once

#include "devices/device_row.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The backend names device fields loosely and differently for customers and staff; these read
// both shapes into DeviceRow.

// Device id: the first non-empty of "shebeiid", "devId", "sbid", "deviceId", "id" (a string as is,
// a number as its integer); empty when the object has none.
QString deviceIdOf(const QJsonObject& obj);

// One device object; nothing when it carries no id. The UI flags start false.
std::optional<DeviceRow> deviceRowFromJson(const QJsonObject& obj);

// Every element that is an object with an id, in order; other elements are skipped.
// Duplicate ids are kept as separate rows.
QList<DeviceRow> deviceRowsFromJson(const QJsonArray& list);

// The rows of a list reply: "data" when it is an array, else "data"."list" when that is an array,
// else nothing.
std::optional<QJsonArray> deviceListOf(const QJsonObject& root);
