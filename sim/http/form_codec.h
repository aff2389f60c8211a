#pragma once
// application/x-www-form-urlencoded, as web servers read it: '&'-separated pairs, '+' is a blank,
// %XX escapes of UTF-8. Query strings are read the same way.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kvsim {

using FieldList = QList<QPair<QString, QString>>;  // in the order they were sent, repeats kept

FieldList parseForm(const QByteArray& encoded);
QString fieldValue(const FieldList& fields, const QString& key);  // the first value of key, else empty
bool hasField(const FieldList& fields, const QString& key);

}  // namespace kvsim
