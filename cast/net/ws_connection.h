// The viewer's WebSocket client: connect, a receive loop that hands over whole messages, text
// sends and close. It knows nothing of the protocols carried; no header is added to the upgrade.
//
// One thread owns an instance and runs receiveLoop(); other threads may sendText() and close()
// (callers keep sends and close of one socket apart). close() from another thread ends a
// receiveLoop() that is waiting.
#pragma once

#include "platform/http/http.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kvcast {

// The bytes of one whole message, as they were read from the socket.
using WsMessage = std::vector<std::uint8_t>;
// (binary, message), the message handed over to keep. A close from the peer arrives as an empty
// text message.
using WsMessageHandler = std::function<void(bool binary, WsMessage message)>;

inline std::string_view textOf(const WsMessage& message)
{
    return {reinterpret_cast<const char*>(message.data()), message.size()};
}

class WsConnection {
public:
    WsConnection() = default;
    ~WsConnection();
    WsConnection(const WsConnection&) = delete;
    WsConnection& operator=(const WsConnection&) = delete;

    // Closes whatever is still open, then connects and upgrades (ws:// or wss://).
    bool connect(std::string_view url, std::string& error);
    // Until the socket closes or fails; the handler is required.
    void receiveLoop(const WsMessageHandler& handler);
    bool sendText(std::string_view text, std::string& error);
    // Close with status 1000 and no reason, then drop the connection. Safe more than once.
    void close();

    bool connected() const;

    // A message longer than this many bytes ends receiveLoop() and drops the connection (close
    // status 1009), so a peer cannot make the viewer hold an endless message. 0: no bound.
    void setMessageLimit(std::size_t bytes) { messageLimit_ = bytes; }

private:
    std::shared_ptr<kv::http::WebSocket> socket() const;

    mutable std::mutex mutex_;  // guards the pointers, not the socket's use
    std::shared_ptr<kv::http::Session> session_;
    std::shared_ptr<kv::http::WebSocket> socket_;
    std::size_t messageLimit_ = 0;  // owner thread, set before receiveLoop()
};

}  // namespace kvcast
