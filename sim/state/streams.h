#pragma once
// Screen streams the backend holds open, one per device, each with its own media token.

#include <QDateTime>
#include <QHash>
#include <QString>

namespace kvsim {

struct Stream {
    QString sbid;
    QString token;  // the media token; the media socket accepts only this
    QString account;  // who started it
    QString player;
    QDateTime started;
};

class StreamRegistry {
public:
    // nullptr when the device already has a stream: the service refuses until it is stopped.
    const Stream* start(const QString& sbid, const QString& account, const QString& player);
    bool stop(const QString& sbid);  // false when the device had no stream
    const Stream* find(const QString& sbid) const;  // nullptr without a stream

private:
    QHash<QString, Stream> m_bySbid;
};

}  // namespace kvsim
