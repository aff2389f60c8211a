#include "app/AppController.h"

#include "app/reply_rule.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

constexpr int kStillRefreshMs = 2500;

}  // namespace

void AppController::refreshStreamConfig()
{
    if (token.isEmpty() || isDemoSession())
        return;
    const QString path = m_role == QLatin1String("user") ? QStringLiteral("client/stream_config")
                                                         : QStringLiteral("admin/stream_config.json");
    QNetworkReply* reply = getJson(path, QUrlQuery(), false);
    connect(reply, &QNetworkReply::finished, this, [this, reply, session = m_sessionSerial] {
        reply->deleteLater();
        if (session != m_sessionSerial || reply->error() != QNetworkReply::NoError)
            return;
        const QJsonObject data = replyObject(reply->readAll()).value(QStringLiteral("data")).toObject();
        QString base = jsonToString(data.value(QStringLiteral("gatewayBaseUrl"))).trimmed();
        while (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        thumbGatewayBase = base;
        const QString scale = jsonToString(data.value(QStringLiteral("scale")));
        if (!scale.isEmpty())
            thumbScale = scale;
        bumpThumbRev();
        // Without a gateway the tiles show stills, which only a new thumbRev fetches again.
        if (thumbGatewayBase.isEmpty()) {
            thumbTimer->setInterval(kStillRefreshMs);
            thumbTimer->start();
        } else {
            thumbTimer->stop();
        }
    });
}

void AppController::refreshThumbs()
{
    if (token.isEmpty())
        return;
    bumpThumbRev();
}
