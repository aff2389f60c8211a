/*
 * Publishes a session thread's connection in its slot, sends through it and withdraws it, with the
 * slot's mutex ordering these steps against a stop. The slot holds a bare pointer, so the thread
 * that owns the connection must unpublish it before the object goes away.
 */
#include "cast/session/session_core.h"

namespace kvcast {

bool SessionSlot::send(std::string_view text)
{
    std::lock_guard lock(mutex);
    std::string ignored;
    return connection && connection->sendText(text, ignored);
}

void SessionSlot::closePublished()
{
    std::lock_guard lock(mutex);
    if (connection)
        connection->close();
}

void SessionThread::finish(const SessionSlot& slot)
{
    // A thread that never started, or was already joined or detached, is not joinable, so a
    // repeated call does nothing.
    if (!thread.joinable())
        return;
    bool stillConnecting = false;
    {
        std::lock_guard lock(slot.mutex);
        stillConnecting = connecting && connecting->load();
    }
    if (stillConnecting)
        thread.detach();  // it sees the stop when its connect returns and closes what it got
    else
        thread.join();
}

bool connectAndPublish(SessionSlot& slot, const SessionRun& run, std::atomic<bool>& connecting,
                       WsConnection& connection, std::string_view url, std::string& error, bool lastAttempt)
{
    connection.setMessageLimit(kMaxSessionMessage);
    const bool connected = connection.connect(url, error);
    {
        std::lock_guard lock(slot.mutex);
        // Testing the flag and publishing share one lock: a stop that sets the flag and then
        // closes the slot either finds the connection there or makes this test fail.
        if (connected && !run.stopping) {
            slot.connection = &connection;
            connecting = false;
            return true;
        }
        if (lastAttempt || run.stopping)
            connecting = false;
        if (!connected)
            return false;
    }
    error = "stopped while connecting";
    connection.close();  // outside the lock: a close waits for the peer's answer
    return false;
}

void unpublish(SessionSlot& slot, WsConnection& connection)
{
    std::lock_guard lock(slot.mutex);
    if (slot.connection == &connection)
        slot.connection = nullptr;
}

}  // namespace kvcast
