#pragma once
// Every touch the simulated devices received, in arrival order, with the connection that carried
// it: tests read it to check what a viewer sent where, and the rendered screen draws the last ones.

#include <QJsonArray>
#include <QList>
#include <QString>

namespace kvsim {

// The device screen in touch coordinates, as the media sockets report it after authentication.
inline constexpr int kTouchSpaceWidth = 750;
inline constexpr int kTouchSpaceHeight = 1334;

struct TouchRecord {
    qint64 seq = 0;
    QString sbid;
    QString via;  // "media", "control", or "relay" (repeated from a group-control room)
    int connection = 0;  // the socket's number; several touches on one socket share it
    QString action;  // "touch/down", "touch/move", "touch/up"
    int x = 0;
    int y = 0;
    int finger = 0;
    qint64 atMs = 0;  // milliseconds since the epoch
    qint64 atUs = 0;  // the same instant in microseconds, for delays below a millisecond
};

class TouchLog {
public:
    void record(TouchRecord touch);  // assigns seq and the time
    // Oldest first; empty sbid for every device; only records after since.
    QJsonArray toJson(const QString& sbid, qint64 since) const;
    // The newest touches of a device, oldest first, at most count.
    QList<TouchRecord> latest(const QString& sbid, int count) const;

private:
    static constexpr int kKept = 10000;  // the oldest records go beyond this
    QList<TouchRecord> m_records;
    qint64 m_nextSeq = 1;
};

}  // namespace kvsim
