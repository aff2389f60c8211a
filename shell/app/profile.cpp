#include "app/AppController.h"
#include "app/profile_refresh.h"
#include "app/reply_rule.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QString kDemoNickname = QStringLiteral("演示用户");

// A value of another type counts as missing, so a number does not become a nickname.
QString stringField(const QJsonObject& data, const char* key)
{
    const QJsonValue value = data.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

}  // namespace

void AppController::setCanBuyDevice(bool on)
{
    if (m_canBuyDevice == on)
        return;
    m_canBuyDevice = on;
    emit capabilitiesChanged();
}

void AppController::refreshCapabilities()
{
    if (m_demoMode) {
        setCanBuyDevice(true);
        m_nickname = kDemoNickname;
        emit profileChanged();
        return;
    }
    if (token.isEmpty() || m_role != QLatin1String("user")) {
        setCanBuyDevice(false);
        return;
    }
    // No reply rule: whatever came back, its data (or nothing) is the profile.
    QNetworkReply* reply = postForm(m_apiBase, QStringLiteral("checklogin.json"), QUrlQuery(), true);
    onSessionReply(reply, [this, reply] {
        const QJsonObject data = replyObject(reply->readAll()).value(QStringLiteral("data")).toObject();
        setCanBuyDevice(data.value(QStringLiteral("canBuyDevice")) != QJsonValue(false));
        applyProfile(data);
    });
}

void AppController::applyProfile(const QJsonObject& data)
{
    const QString nick = stringField(data, "nickname");
    const QString tel = stringField(data, "mobile");
    QString avatar = stringField(data, "avatarUrl");
    if (avatar.isEmpty())
        avatar = stringField(data, "avatar_url");
    bool changed = false;
    if (nick != m_nickname) {
        m_nickname = nick;
        changed = true;
    }
    if (tel != m_mobile) {
        m_mobile = tel;
        changed = true;
    }
    if (avatar != avatarUrl) {
        avatarUrl = avatar;
        changed = true;
    }
    // Runs even when nothing changed, since the single-shot timer has to be armed again for the
    // next round.
    scheduleProfileRefresh(avatar);
    if (changed)
        emit profileChanged();
}

void AppController::scheduleProfileRefresh(const QString& url)
{
    if (!profileTimer) {
        profileTimer = new QTimer(this);
        profileTimer->setSingleShot(true);
        connect(profileTimer, &QTimer::timeout, this, &AppController::refreshProfile);
    }
    // Stopped first, so an address without an expiry leaves no older timer running.
    profileTimer->stop();
    const qint64 interval = profileRefreshInterval(url, QDateTime::currentSecsSinceEpoch());
    // An expiry 600 s ahead gives 540000 ms; the one-hour ceiling keeps the value within int.
    if (interval >= 0)
        profileTimer->start(static_cast<int>(interval));
}

void AppController::refreshProfile()
{
    if (m_demoMode) {
        m_nickname = kDemoNickname;
        emit profileChanged();
    } else if (!token.isEmpty()) {
        refreshCapabilities();
    }
}
