/*
 * Joins the open viewer windows and the ticked devices without one into a synchronised group.
 * toggleSync ends a running sync or chooses between two ways to begin: startWindowSync links the
 * open windows with no room, while groupSelected asks the backend for a relay room and
 * handleRoomReply enters it. Both ways set m_syncOn and tell the viewers through
 * broadcastRelayToCastWindows. relayUrl and relayId hold the current room and are cleared when
 * toggleSync ends the sync.
 */
#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "castlink/shell_cast_filter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace {

// A viewer whose window thread is busy or stopped holds the GUI thread for at most this, once per
// broadcast; it gets the state again with the next one.
constexpr std::chrono::milliseconds kRelaySendTimeout{300};

}  // namespace

// The viewers get one compact JSON object. Switching off, with an empty url and id, sends
// {"on":0,"relay_id":"","relay_url":""}; window sync sends the same with "on" as 1.
void AppController::broadcastRelayToCastWindows(const QString& url, const QString& id, bool on)
{
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("relay_url"), url},
                                                      {QStringLiteral("relay_id"), id},
                                                      {QStringLiteral("on"), on ? 1 : 0}})
                                .toJson(QJsonDocument::Compact);
    const std::string bytes = text.toStdString();
    // Only this shell's viewers: another shell's, or one started by hand, is not in its group.
    for (const kv::desk::WindowInfo& window : kv::desk::windows()) {
        if (window.className == "KvPcCast" && isStartedCastProcess(window.pid))
            kv::desk::sendCopyData(0, window.handle, kCastCopyDataTag, bytes, kRelaySendTimeout);
    }
}

// A device whose viewer is still starting counts as having one. With 1, 2 and 3 ticked, 1 open and
// 2 starting, the result is just 3.
QStringList AppController::selectedWithoutCastWindow() const
{
    QStringList followers;
    for (const QString& id : devices.selectedIds())
        if (!castProcesses.contains(id) && !startingCasts.contains(id))
            followers << id;
    return followers;
}

void AppController::setGroupInfo(const QString& text)
{
    m_groupInfo = text;
    emit groupInfoChanged();
}

// Resets this side and sends nothing to the viewers, so toggleSync follows it with an "off"
// broadcast.
void AppController::endSync()
{
    m_syncOn = false;
    emit syncOnChanged();
    relayUrl.clear();
    relayId.clear();
    setGroupInfo(QString());
}

// Needs no request: an empty relay with "on" set is what tells the viewers to sync without a room.
// The number shown counts all open viewers, the master included.
void AppController::startWindowSync()
{
    m_syncOn = true;
    emit syncOnChanged();
    broadcastRelayToCastWindows(QString(), QString(), true);
    setGroupInfo(QStringLiteral("窗口同步 · %1").arg(castProcesses.size()));
    showToast(QStringLiteral("同步中 · 点主控画面，其它开窗会跟"));
}

void AppController::toggleSync()
{
    if (m_syncOn) {
        endSync();
        broadcastRelayToCastWindows(QString(), QString(), false);
        showToast(QStringLiteral("已关闭同步"));
        return;
    }
    if (castProcesses.isEmpty()) {
        showToast(QStringLiteral("先打开一台主控云机"));
        return;
    }
    // A ticked device without a viewer decides first, however many windows are open. One window
    // plus such a device goes to groupSelected; two windows and no such device start window sync;
    // a single window alone just gets the hint.
    if (!selectedWithoutCastWindow().isEmpty())
        groupSelected();
    else if (castProcesses.size() >= 2)
        startWindowSync();
    else
        showToast(QStringLiteral("再开一台云机，或勾选没开画面的跟机"));
}

void AppController::groupSelected()
{
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    const QStringList selected = devices.selectedIds();
    // An open viewer is preferred as master over a ticked device. The key is the first in the
    // container's own order, which need not be the window opened first.
    const QString master = !castProcesses.isEmpty() ? castProcesses.cbegin().key()
        : !selected.isEmpty()                       ? selected.first()
                                                    : QString();
    const QStringList followers = selectedWithoutCastWindow();
    if (master.isEmpty()) {
        showToast(QStringLiteral("先打开一台主控云机"));
        return;
    }
    // Reached when nothing is ticked or each ticked device has a viewer open or starting. There is
    // then nobody to bring into a room, but two open viewers can still sync by themselves.
    if (followers.isEmpty()) {
        if (castProcesses.size() >= 2) {
            startWindowSync();
            return;
        }
        setStatusText(QStringLiteral("再勾选没开画面的跟机"));
        showToast(QStringLiteral("再勾选没开画面的跟机"));
        return;
    }
    setBusy(true);
    setStatusText(QStringLiteral("进入群控…"));
    const QString ids = followers.join(QLatin1Char(','));
    QUrlQuery form;
    addFormField(form, QStringLiteral("ids"), ids);
    // A personal account uses another endpoint and sends the same id list a second time as
    // "sbids".
    const bool personal = m_role == QLatin1String("user");
    if (personal)
        addFormField(form, QStringLiteral("sbids"), ids);
    QNetworkReply* reply = postForm(
        m_apiBase, personal ? QStringLiteral("client/group_session") : QStringLiteral("device.group_session.json"),
        form, true);
    // Taken now because the ticks may change before the reply arrives, and the messages must give
    // the number asked for.
    const int count = int(followers.size());
    // The room asked for last is the one the viewers go to: an older reply, arriving later, would put
    // them in a room the user did not choose last and send their touches to devices no longer ticked.
    ++m_roomSerial;
    onSessionReply(reply, m_roomSerial, [this, reply, master, count] { handleRoomReply(reply, master, count); });
}

// The reply must pass three checks: no network error, no explicit refusal, and a complete room.
// Until then neither the relay fields nor m_syncOn are touched, so a failed request leaves a sync
// already running as it was.
void AppController::handleRoomReply(QNetworkReply* reply, const QString& master, int followers)
{
    setBusy(false);
    const auto fail = [this](const QString& toast) {
        setStatusText(QStringLiteral("群控失败"));
        showToast(toast);
    };
    if (reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("群控进房失败"));
        return;
    }
    const QJsonObject json = replyObject(reply->readAll());
    // Just a JSON false refuses here. A missing "success" or the number 0 is not equal to it, and
    // such a reply is judged by its relay fields instead.
    if (json.value(QLatin1String("success")) == QJsonValue(false)) {
        const QString msg = jsonToString(json.value(QLatin1String("msg")));
        fail(msg.isEmpty() ? QStringLiteral("群控进房失败") : msg);
        return;
    }
    const QJsonObject data = json.value(QLatin1String("data")).toObject();
    // The room may be wrapped in "data" or lie at the top level; a "data" that is missing or no
    // object reads as empty and selects the top level. Both relay fields must be JSON strings,
    // since toString() gives an empty text for other types.
    const QJsonObject room = data.isEmpty() ? json : data;
    const QString url = room.value(QLatin1String("relay_url")).toString();
    const QString id = room.value(QLatin1String("relay_id")).toString();
    if (url.isEmpty() || id.isEmpty()) {
        fail(QStringLiteral("群控未返回中转"));
        return;
    }
    // Stored before the signal, so that whoever reacts to syncOnChanged already finds the new
    // room.
    relayUrl = url;
    relayId = id;
    m_syncOn = true;
    emit syncOnChanged();
    broadcastRelayToCastWindows(url, id, true);
    setGroupInfo(QStringLiteral("%1 台跟机已进房").arg(followers));
    setStatusText(QStringLiteral("同步中 · 跟机 %1").arg(followers));
    showToast(QStringLiteral("同步中 · %1 台跟机").arg(followers));
    // Looked up at reply time: a viewer opened while the request was under way has had the
    // broadcast, and the master is then not opened as well.
    if (castProcesses.isEmpty())
        openCast(master);
}
