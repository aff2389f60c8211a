#pragma once
// What the backend received, for tests to read back. Passwords are kept only as SHA-256 digests
// ("sha256:<hex>"): a test can still check the exact text that was sent without it being readable.

#include "http/sim_request.h"

#include <QJsonArray>
#include <QJsonObject>

#include <deque>

namespace kvsim {

class RequestLog {
public:
    static constexpr size_t kCapacity = 20000;  // the oldest entries go first

    void record(const SimRequest& request);
    // Entries with a sequence number above since, optionally only those of one path or route.
    QJsonArray entries(qint64 since, const QString& path) const;
    void clear();  // sequence numbers keep counting

private:
    std::deque<QJsonObject> m_entries;
    qint64 m_next = 1;
};

QString secretDigest(const QString& secret);

}  // namespace kvsim
