#pragma once
// A page of the device list read from the reply's bytes straight into rows, by the record rules of
// device_json.h, without a JSON document of the whole page: only the members a row is made of are
// converted, the others are checked and passed over.

#include "devices/device_row.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <optional>

struct DevicePage {
    QJsonObject envelope;  // the root object without "data": what the reply rule and "count" read
    QList<DeviceRow> rows;  // the rows of the list's elements, in order, as deviceRowsFromJson makes them
    qsizetype elements = 0;  // every element of the list, objects or not
};

// The page of a list reply: nothing when the body is not a JSON object or neither its "data" nor
// "data"."list" is an array. The same page as replyObject, deviceListOf and deviceRowsFromJson give.
std::optional<DevicePage> readDevicePage(const QByteArray& body);

// The scanner alone: the page when the body is strict JSON of the plain shape a backend writes (one
// "data", object keys without escapes, no lone surrogate, numbers a double holds exactly); nothing
// when the body needs the full parser, which readDevicePage then uses.
std::optional<DevicePage> scanDevicePage(const QByteArray& body);
