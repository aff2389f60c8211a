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

class RelayLog {
public:
    void record(const QString &room, int connection, const QString &text);
    QJsonArray toJson(const QString &room, qint64 since) const; // empty room: every room

private:
    static constexpr int kKept = 10000;
    QList<RelayRecord> m_records;
    qint64 m_nextSeq = 1;
};

} // namespace kvsim
