#pragma once
// Reading one request that kv-sim recorded (SimProcess::requests): its form fields and query items.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace kvtest {

// The first value of key among the entry's "form" (or "query") pairs; empty when it is not there.
inline QString recordedValue(const QJsonObject& request, const QString& key,
                             const QString& part = QStringLiteral("form"))
{
    for (const QJsonValue& pair : request.value(part).toArray())
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    return {};
}

// The form's keys in the order they were sent.
inline QStringList recordedFormKeys(const QJsonObject& request)
{
    QStringList keys;
    for (const QJsonValue& pair : request.value(QStringLiteral("form")).toArray())
        keys << pair.toArray().at(0).toString();
    return keys;
}

using RecordedFields = QList<QPair<QString, QString>>;

// The form's key and value pairs in the order they were sent.
inline RecordedFields recordedForm(const QJsonValue& request)
{
    RecordedFields fields;
    for (const QJsonValue& pair : request.toObject().value(QStringLiteral("form")).toArray())
        fields.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    return fields;
}

}  // namespace kvtest
