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
                       WsConnection& connection, std::string_view url, std::string& error)
{
    connection.setMessageLimit(kMaxSessionMessage);
    const bool connected = connection.connect(url, error);
    std::lock_guard lock(slot.mutex);
    connecting = false;
    if (!connected)
        return false;
    if (run.stopping) {
        error = "stopped while connecting";
        connection.close();
        return false;
    }
    slot.connection = &connection;
    return true;
}

void unpublish(SessionSlot& slot, WsConnection& connection)
{
    std::lock_guard lock(slot.mutex);
    if (slot.connection == &connection)
        slot.connection = nullptr;
}

}  // namespace kvcast
