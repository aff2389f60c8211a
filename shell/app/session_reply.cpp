#include "app/AppController.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

// The kind of a request that only its session supersedes: it never moves.
const quint64 kNoNewerKind = 0;

}  // namespace

void AppController::onSessionReply(QNetworkReply* reply, std::function<void()> handler)
{
    onSessionReply(reply, kNoNewerKind, std::move(handler));
}

void AppController::onSessionReply(QNetworkReply* reply, const quint64& newest, std::function<void()> handler)
{
    // The controller is the context: the serial read below lives as long as the connection.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, session = m_sessionSerial, kind = &newest, sent = newest, handler = std::move(handler)] {
                reply->deleteLater();
                if (session == m_sessionSerial && *kind == sent)
                    handler();
            });
}

void AppController::afterInSession(int delayMs, std::function<void()> followUp)
{
    QTimer::singleShot(delayMs, this, [this, session = m_sessionSerial, followUp = std::move(followUp)] {
        if (session == m_sessionSerial)
            followUp();
    });
}
