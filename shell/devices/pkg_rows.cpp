/*
 * Turns backend JSON into the values the package views work with, and names the install profile of
 * an upload. The functions keep no state and can be called in any order. The two row builders
 * share one signature so that fillPkgRows can take either as a function pointer.
 */
#include "devices/pkg_rows.h"

#include "app/reply_rule.h"

#include <QJsonObject>
#include <QSet>

QVariantMap pkgRowFrom(const QJsonObject& entry)
{
    // "Id" is read when "Key" gives an empty string, so a row has an empty key just when both do.
    QString key = jsonToString(entry.value(QStringLiteral("Key")));
    if (key.isEmpty())
        key = jsonToString(entry.value(QStringLiteral("Id")));
    return {{QStringLiteral("name"), jsonToString(entry.value(QStringLiteral("Name")))},
            {QStringLiteral("key"), key},
            {QStringLiteral("profile"), jsonToString(entry.value(QStringLiteral("InstallProfile")))},
            {QStringLiteral("profileLabel"), jsonToString(entry.value(QStringLiteral("InstallProfileLabel")))},
            {QStringLiteral("size"), entry.value(QStringLiteral("Size")).toVariant()}};
}

QVariantMap pkgAuditRowFrom(const QJsonObject& entry)
{
    // A status that is missing or not a whole number becomes 0.
    return {{QStringLiteral("name"), jsonToString(entry.value(QStringLiteral("name")))},
            {QStringLiteral("md5"), jsonToString(entry.value(QStringLiteral("md5")))},
            {QStringLiteral("key"), jsonToString(entry.value(QStringLiteral("objectKey")))},
            {QStringLiteral("status"), entry.value(QStringLiteral("status")).toInt(0)},
            {QStringLiteral("statusText"), jsonToString(entry.value(QStringLiteral("statusText")))}};
}

JailbreakState jailbreakStateFrom(const QJsonArray& kinds)
{
    // A set, so repeated kinds count once: 1, 1, 1 leaves one entry, while 0, 1, 1 leaves two and
    // makes the batch mixed.
    QSet<qint64> seen;
    for (const QJsonValue& value : kinds) {
        if (!value.isObject())
            continue;
        const QJsonObject entry = value.toObject();
        // "jbType" wins whenever the key is present, whatever its value. A string that is not a
        // number reads as 0, the rootful kind.
        const QJsonValue kind = entry.contains(QStringLiteral("jbType")) ? entry.value(QStringLiteral("jbType"))
                                                                         : entry.value(QStringLiteral("JbType"));
        seen.insert(kind.isString() ? kind.toString().toLongLong() : jsonNumberToInt64(kind.toDouble()));
    }
    JailbreakState state;
    // type stays at -1 here, so uploadInstallProfile falls back to a rootful profile for a mixed
    // batch.
    if (seen.size() > 1) {
        state.mixed = true;
        state.hint = QStringLiteral("这批里有根和隐根混在一起，拆开再装。");
    } else if (seen.size() == 1) {
        // The set holds one value, so its first element is the kind of the whole batch. A kind
        // other than 1, such as 2, is kept as the type but gets the rootful hint.
        state.type = int(*seen.cbegin());
        state.hint = state.type == 1 ? QStringLiteral("这批是隐根，只列出相容的包。")
                                     : QStringLiteral("这批是有根，只列出相容的包。");
    }
    return state;
}

QString uploadInstallProfile(const QString& profile, const QString& fileName, int jbType)
{
    const QString trimmed = profile.trimmed();
    if (!trimmed.isEmpty() && trimmed != QLatin1String("auto"))
        return trimmed;
    // Lower case makes the extension test ignore case: "A.PLUG" with jbType 0 gives
    // "rootful_plug".
    const QString lower = fileName.toLower();
    const QString type = lower.endsWith(QLatin1String(".ipa")) ? QStringLiteral("ipa")
        : lower.endsWith(QLatin1String(".plug"))               ? QStringLiteral("plug")
                                                               : QStringLiteral("deb");
    return (jbType == 1 ? QStringLiteral("roothide_") : QStringLiteral("rootful_")) + type;
}
