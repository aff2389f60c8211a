#pragma once
// The WebSocket side of kv-sim: takes the upgraded sockets of both backend ports and serves
// /media/<sbid> (media and control connections, see media_connection.h) and /relay?id=<room> for
// the rooms that exist (see relay_connection.h); other paths and rooms are closed (1008). Keeps the touch and relay
// records, the media faults, and pushes the devices' screen state to the encoders.

#include "media/media_faults.h"
#include "media/relay_log.h"
#include "media/relay_rooms.h"
#include "media/screen_scene.h"
#include "media/touch_log.h"
#include "state/sim_state.h"

#include <QJsonArray>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

class QAbstractHttpServer;
class QWebSocket;

namespace kvsim {

class MediaConnection;
class RelayConnection;

class MediaHub : public QObject {
    Q_OBJECT
public:
    explicit MediaHub(SimState& state, QObject* parent = nullptr);
    ~MediaHub() override;

    // Serves the WebSocket upgrades that reach this server.
    void attach(QAbstractHttpServer* server);

    SimState& state() { return m_state; }
    TouchLog& touches() { return m_touches; }
    RelayLog& relay() { return m_relay; }
    MediaFaultPlan& faults() { return m_faults; }
    RelayRooms& rooms() { return m_rooms; }

    ScreenScene sceneOf(const QString& sbid) const;
    void recordTouch(const TouchRecord& touch);
    // A relay message of the room: recorded, and a group/touch is repeated on every follower.
    void relayMessage(const QString& room, int connection, const QString& text);
    // A socket of the device authenticated: sockets of an older stream (another token) are closed.
    void authenticated(MediaConnection* connection);
    QJsonArray connectionsJson(const QString& sbid) const;

private:
    void accept(std::unique_ptr<QWebSocket> socket);
    void refreshScenes();

    SimState& m_state;
    TouchLog m_touches;
    RelayLog m_relay;
    MediaFaultPlan m_faults;
    RelayRooms m_rooms;
    std::vector<std::unique_ptr<MediaConnection>> m_media;
    std::vector<std::unique_ptr<RelayConnection>> m_relays;
    QTimer m_sceneTimer;
    int m_nextNumber = 1;
};

}  // namespace kvsim
