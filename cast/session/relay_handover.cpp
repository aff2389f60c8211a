/*
 * Carries out relay changes one at a time on its own worker thread. push queues a state and wakes
 * run, which takes the oldest, ends the relay in use and starts the new one if both values are
 * given. m_mutex guards the queue and the stop flag, but is not held during calls into m_sessions,
 * so push does not wait for a slow close.
 */
#include "cast/session/relay_handover.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_sessions.h"

namespace kvcast {

RelayHandover::RelayHandover(CastSessions& sessions)
    : m_sessions(sessions)
{
}

RelayHandover::~RelayHandover()
{
    stop();
}

void RelayHandover::push(std::string relayUrl, std::string relayId)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    m_pending.push_back({std::move(relayUrl), std::move(relayId)});
    // The thread starts with the first state, so a viewer that gets none runs without it.
    if (!m_thread.joinable())
        m_thread = std::thread(&RelayHandover::run, this);
    m_wake.notify_one();
}

void RelayHandover::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_pending.clear();
    }
    m_wake.notify_one();
    // Joined after the lock is released, since run needs m_mutex to see the flag and return.
    if (m_thread.joinable())
        m_thread.join();
}

void RelayHandover::run()
{
    for (;;) {
        Room room;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
            if (m_stopping)
                return;
            room = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // startRelay does nothing while a relay is up, so the one in use goes first.
        m_sessions.stopRelay();
        if (room.url.empty() || room.id.empty()) {
            logEvent("relay handover off");
            continue;
        }
        logEvent("relay handover to %s", room.id.c_str());
        m_sessions.startRelay(room.url, room.id);
    }
}

}  // namespace kvcast
