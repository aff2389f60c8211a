/*
 * Turns the app list of a reply into row maps, accepting several spellings of the same field. Data
 * of an unexpected shape gives fewer rows or none, not an error.
 */
#include "devices/app_rows.h"

#include "app/reply_rule.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantMap>

QVariantList appRowsFromData(const QJsonValue& data)
{
    const QJsonArray apps = data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("apps")).toArray();
    QVariantList rows;
    for (const QJsonValue& value : apps) {
        if (!value.isObject())
            continue;
        const QJsonObject app = value.toObject();
        QString bundle = jsonToString(app.value(QStringLiteral("id")));
        if (bundle.isEmpty())
            bundle = jsonToString(app.value(QStringLiteral("bundleId")));
        if (bundle.isEmpty())
            bundle = jsonToString(app.value(QStringLiteral("bundle")));
        // toBool(true) lets a missing or non-boolean "visible" count as shown; only an explicit
        // false hides the app.
        if (bundle.isEmpty() || !app.value(QStringLiteral("visible")).toBool(true))
            continue;
        QString name = jsonToString(app.value(QStringLiteral("name")));
        if (name.isEmpty())
            name = jsonToString(app.value(QStringLiteral("Name")));
        if (name.isEmpty())
            name = bundle;
        // "canUninstall" has the opposite default: unless the field is a boolean true, the app
        // counts as not removable.
        rows.append(
            QVariantMap{{QStringLiteral("bundle"), bundle},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("canUninstall"), app.value(QStringLiteral("can_uninstall")).toBool(false)},
                        {QStringLiteral("visible"), true}});
    }
    return rows;
}
