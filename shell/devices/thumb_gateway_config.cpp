#include "app/AppController.h"

#include "app/reply_rule.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

constexpr int kStillRefreshMs = 2500;

}  // namespace

QString AppController::streamConfigPath() const
{
    return m_role == QLatin1String("user") ? QStringLiteral("client/stream_config")
                                           : QStringLiteral("admin/stream_config.json");
}

void AppController::refreshStreamConfig()
{
    if (token.isEmpty() || isDemoSession())
        return;
    QNetworkReply* reply = getJson(streamConfigPath(), QUrlQuery(), false);
    onSessionReply(reply, [this, reply] {
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QJsonObject data = replyObject(reply->readAll()).value(QStringLiteral("data")).toObject();
        thumbGatewayBase = gatewayBaseOf(data);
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
