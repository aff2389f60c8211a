#include "media/media_hub.h"

#include "media/media_connection.h"
#include "media/relay_connection.h"

#include <QAbstractHttpServer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebSocket>

namespace kvsim {

namespace {

// Far above any access unit a phone screen gives, yet a bound: a peer that sends more is cut off.
constexpr quint64 kMaxIncomingMessage = 1 << 20;
constexpr int kTouchesDrawn = 8;
constexpr int kSceneRefreshMs = 200;  // commands change what a device shows; touches redraw at once

// Called through queued connections only, so that no walk over the list is under way.
template <class T>
void eraseOwned(std::vector<std::unique_ptr<T>>& list, T* item)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == item) {
            // Released before the erase, so the list entry doesn't delete the object itself;
            // deletion waits for the event loop. The return is needed because erase invalidates
            // the iterator.
            it->release()->deleteLater();
            list.erase(it);
            return;
        }
    }
}

}  // namespace

MediaHub::MediaHub(SimState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
    connect(&m_sceneTimer, &QTimer::timeout, this, &MediaHub::refreshScenes);
    m_sceneTimer.start(kSceneRefreshMs);
}

// Defined here because the header only forward-declares the connection types, and destroying their
// unique_ptrs needs the full types.
MediaHub::~MediaHub() = default;

void MediaHub::attach(QAbstractHttpServer* server)
{
    connect(server, &QAbstractHttpServer::newWebSocketConnection, this, [this, server] {
        // Several sockets may be waiting when the signal arrives, so the queue is drained.
        while (server->hasPendingWebSocketConnections())
            accept(server->nextPendingWebSocketConnection());
    });
}

void MediaHub::accept(std::unique_ptr<QWebSocket> socket)
{
    if (!socket)
        return;
    // Both limits are set because a message may be split over several frames: one bounds the sum,
    // the other a single frame.
    socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessage);
    socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessage);
    const QUrl url = socket->requestUrl();
    const QString path = url.path();
    // Media and relay sockets share this sequence, and a refused socket uses up a number too, so
    // gaps are normal.
    const int number = m_nextNumber++;
    // "/media/" is 7 characters long, so the bare prefix falls through to the refusal, while
    // "/media/A1" gives the sbid "A1".
    if (path.startsWith(QLatin1String("/media/")) && path.size() > 7) {
        auto connection = std::make_unique<MediaConnection>(std::move(socket), path.mid(7), number, *this);
        connect(
            connection.get(), &MediaConnection::finished, this, [this](MediaConnection* c) { eraseOwned(m_media, c); },
            Qt::QueuedConnection);
        m_media.push_back(std::move(connection));
        return;
    }
    const QString room = QUrlQuery(url).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    if (path == QLatin1String("/relay") && m_rooms.find(room)) {
        auto connection =
            std::make_unique<RelayConnection>(std::move(socket), room, number, *this, m_rooms.holdClose());
        m_relay.opened(room, number);
        // The log entry is closed by number, apart from the queued removal below, so it doesn't
        // depend on the object still being in the list.
        connect(connection.get(), &RelayConnection::finished, this, [this, number] { m_relay.closed(number); });
        connect(
            connection.get(), &RelayConnection::finished, this, [this](RelayConnection* c) { eraseOwned(m_relays, c); },
            Qt::QueuedConnection);
        m_relays.push_back(std::move(connection));
        return;
    }
    // No list owns a refused socket, so it deletes itself once disconnected. The connection is
    // made before close, so the signal can't be missed.
    QWebSocket* raw = socket.release();
    connect(raw, &QWebSocket::disconnected, raw, &QObject::deleteLater);
    raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
}

ScreenScene MediaHub::sceneOf(const QString& sbid) const
{
    return ScreenScene{sbid, m_state.screens.of(sbid), m_touches.latest(sbid, kTouchesDrawn)};
}

void MediaHub::recordTouch(const TouchRecord& touch)
{
    // Recorded before the scene is built, so that the scene can include this touch.
    m_touches.record(touch);
    const ScreenScene scene = sceneOf(touch.sbid);
    for (const auto& c : m_media) {
        if (c->sbid() == touch.sbid)
            c->setScene(scene);
    }
}

void MediaHub::relayMessage(const QString& room, int connection, const QString& text)
{
    m_relay.record(room, connection, text);
    const RelayRoom* r = m_rooms.find(room);
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject body = message.value(QLatin1String("body")).toObject();
    const QString type = body.value(QLatin1String("type")).toString();
    if (!r || message.value(QLatin1String("action")).toString() != QLatin1String("group/touch")
        || (type != QLatin1String("down") && type != QLatin1String("move") && type != QLatin1String("up")))
        return;
    // A strict backend drops a touch it cannot place; taking it as (0, 0) would touch every follower.
    const QJsonValue relXValue = body.value(QLatin1String("relX"));
    const QJsonValue relYValue = body.value(QLatin1String("relY"));
    if (!relXValue.isDouble() || !relYValue.isDouble()) {
        qWarning("kv-sim: relay %s: group/touch ignored, relX and relY must be numbers: %s", qPrintable(room),
                 qPrintable(text.left(200)));
        return;
    }
    const double relX = qBound(0.0, relXValue.toDouble(), 1.0);
    const double relY = qBound(0.0, relYValue.toDouble(), 1.0);
    const int x = qMin(int(relX * kTouchSpaceWidth + 0.5), kTouchSpaceWidth - 1);
    const int y = qMin(int(relY * kTouchSpaceHeight + 0.5), kTouchSpaceHeight - 1);
    for (const QString& follower : r->followers)
        recordTouch(TouchRecord{0, follower, QStringLiteral("relay"), connection, QStringLiteral("touch/") + type, x, y,
                                body.value(QLatin1String("finger")).toInt(), 0});
}

void MediaHub::authenticated(MediaConnection* connection)
{
    // An equal token means the same stream, so a viewer's media and control sockets stay open
    // together. Sockets not yet authenticated are left alone.
    for (const auto& c : m_media) {
        if (c.get() != connection && c->sbid() == connection->sbid() && c->authenticated()
            && c->token() != connection->token())
            c->takeOver();
    }
}

void MediaHub::refreshScenes()
{
    for (const auto& c : m_media) {
        // Control connections have no source to draw on, so building a scene for them would be
        // wasted work.
        if (c->streaming())
            c->setScene(sceneOf(c->sbid()));
    }
}

QJsonArray MediaHub::connectionsJson(const QString& sbid) const
{
    QJsonArray out;
    for (const auto& c : m_media) {
        // An empty sbid lists the connections of all devices.
        if (sbid.isEmpty() || c->sbid() == sbid)
            out.append(c->toJson());
    }
    return out;
}

}  // namespace kvsim
