/*
 * Stores each room under a fresh random token, which is also its id field, and finds it again by
 * that id.
 */
#include "media/relay_rooms.h"

#include "state/sessions.h"

namespace kvsim {

const RelayRoom& RelayRooms::open(const QString& account, const QStringList& followers)
{
    const QString id = randomToken(8);
    // The reference points into the hash; a later insert may invalidate it.
    return *m_rooms.insert(id, RelayRoom{id, account, followers});
}

const RelayRoom* RelayRooms::find(const QString& id) const
{
    const auto it = m_rooms.constFind(id);
    return it == m_rooms.cend() ? nullptr : &*it;
}

}  // namespace kvsim
