#pragma once
// What the relay rooms received, message by message, for tests to read.

#include <QJsonArray>
#include <QList>
#include <QString>

namespace kvsim {

struct RelayRecord {
    qint64 seq = 0;
    QString room;
    int connection = 0;
    QString text;
};

struct RelaySocket {
    int connection = 0;
    QString room;
    bool open = true;
};

class RelayLog {
public:
    void record(const QString& room, int connection, const QString& text);
    QJsonArray toJson(const QString& room, qint64 since) const;  // empty room: every room

    // Every relay socket accepted, in order, with whether it is still open.
    void opened(const QString& room, int connection);
    void closed(int connection);
    QJsonArray socketsJson(const QString& room) const;  // empty room: every room

private:
    static constexpr int kKept = 10000;
    QList<RelayRecord> m_records;
    QList<RelaySocket> m_sockets;
    qint64 m_nextSeq = 1;
};

}  // namespace kvsim
