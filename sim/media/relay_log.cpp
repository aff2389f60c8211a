/*
 * Keeps two bounded lists in memory, relay messages and relay sockets, and turns either into JSON
 * filtered by room. Each message gets its number here, so a reader can pass the last seq it saw as
 * since and receive just the later ones.
 */
#include "media/relay_log.h"

#include <QJsonObject>

namespace kvsim {

void RelayLog::record(const QString& room, int connection, const QString& text)
{
    m_records.append(RelayRecord{m_nextSeq++, room, connection, text});
    // Trimming takes the oldest from the front; seq is never reused, so a reader's since stays
    // valid.
    if (m_records.size() > kKept)
        m_records.remove(0, m_records.size() - kKept);
}

QJsonArray RelayLog::toJson(const QString& room, qint64 since) const
{
    QJsonArray out;
    for (const RelayRecord& r : m_records) {
        if (r.seq > since && (room.isEmpty() || r.room == room))
            out.append(QJsonObject{{"seq", r.seq}, {"room", r.room}, {"connection", r.connection}, {"text", r.text}});
    }
    return out;
}

void RelayLog::opened(const QString& room, int connection)
{
    m_sockets.append(RelaySocket{connection, room, true});
    if (m_sockets.size() > kKept)
        m_sockets.remove(0, m_sockets.size() - kKept);
}

void RelayLog::closed(int connection)
{
    // The entry stays listed with open false; an unknown number changes nothing.
    for (RelaySocket& socket : m_sockets) {
        if (socket.connection == connection)
            socket.open = false;
    }
}

QJsonArray RelayLog::socketsJson(const QString& room) const
{
    QJsonArray out;
    for (const RelaySocket& s : m_sockets) {
        if (room.isEmpty() || s.room == room)
            out.append(QJsonObject{{"connection", s.connection}, {"room", s.room}, {"open", s.open}});
    }
    return out;
}

}  // namespace kvsim
