/*
 * Reads the expiry out of signed URLs, builds the cache keys and rewrites still paths into stream
 * paths, all as text work without state.
 */
#include "devices/thumb_signing.h"

#include "app/reply_rule.h"

#include <QUrlQuery>

qint64 signedUrlExpiry(const QString& url)
{
    const qsizetype question = url.indexOf(u'?');
    const QUrlQuery query(question < 0 ? url : url.mid(question + 1));
    bool ok = false;
    const qint64 expiry = query.queryItemValue(QStringLiteral("exp")).toLongLong(&ok);
    return ok ? expiry : 0;
}

QString gatewayThumbKey(const QString& sbid, const QString& scale)
{
    // The prefix keeps both kinds apart in one cache: "gw|7|15" is a gateway path, "7|400" a
    // still.
    return QStringLiteral("gw|") + sbid + u'|' + scale;
}

QString snapshotKey(const QString& sbid, const QString& width)
{
    return sbid + u'|' + width;
}

QString streamPathOf(const QString& signedPath)
{
    static const QString still = QStringLiteral("phone-snapshot");
    if (!signedPath.startsWith(still))
        return signedPath;
    // The rest, query included, is kept: "phone-snapshot/7?exp=9" becomes "stream/7?exp=9".
    return QStringLiteral("stream") + signedPath.mid(still.size());
}

QString gatewayBaseOf(const QJsonObject& data)
{
    QString base = jsonToString(data.value(QStringLiteral("gatewayBaseUrl"))).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}
