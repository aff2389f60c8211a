/*
 * Holds the open streams in a hash keyed by sbid, so that a token lives from start to stop.
 */
#include "state/streams.h"

#include "state/sessions.h"

namespace kvsim {

const Stream* StreamRegistry::start(const QString& sbid, const QString& account, const QString& player)
{
    if (m_bySbid.contains(sbid))
        return nullptr;
    // Points into the hash: use it before the next start or stop.
    return &*m_bySbid.insert(sbid, Stream{sbid, randomToken(16), account, player, QDateTime::currentDateTimeUtc()});
}

const Stream* StreamRegistry::find(const QString& sbid) const
{
    const auto it = m_bySbid.constFind(sbid);
    return it == m_bySbid.cend() ? nullptr : &*it;
}

bool StreamRegistry::stop(const QString& sbid)
{
    return m_bySbid.remove(sbid);
}

}  // namespace kvsim
