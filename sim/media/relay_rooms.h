#pragma once
// Group-control rooms: a room repeats the touches that reach its relay socket on its follower
// devices. Rooms are made by the group-session routes and live as long as kv-sim.

#include <QHash>
#include <QString>
#include <QStringList>

namespace kvsim {

struct RelayRoom {
    QString id;
    QString account;  // who asked for it
    QStringList followers;
};

class RelayRooms {
public:
    const RelayRoom& open(const QString& account, const QStringList& followers);
    const RelayRoom* find(const QString& id) const;

    // On demand (POST /__sim/rooms): the room in the reply's top level beside an empty "data", as
    // some backends answer.
    bool topLevelReply() const { return m_topLevelReply; }
    void setTopLevelReply(bool on) { m_topLevelReply = on; }
    // On demand: relay sockets opened from now on never answer a client's close, so the client
    // gives up on its close handshake and cuts the connection.
    bool holdClose() const { return m_holdClose; }
    void setHoldClose(bool on) { m_holdClose = on; }

private:
    QHash<QString, RelayRoom> m_rooms;
    bool m_topLevelReply = false;
    bool m_holdClose = false;
};

}  // namespace kvsim
