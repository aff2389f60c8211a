/*
 * Keeps one WebSocket connection that several threads may use: one runs receiveLoop while others
 * send or close. connect() opens a GET request through the shared HTTP session, upgrades it and
 * stores the socket; the other methods take a copy of that pointer under mutex_ and work on the
 * copy. The lock covers only the pointers, not network calls, so a blocked receive does not hold
 * up sendText() or close().
 */
#include "cast/net/ws_connection.h"

#include "cast/net/http_client.h"

#include <cassert>

namespace kvcast {

namespace {

constexpr std::uint16_t kNormalClosure = 1000;
constexpr std::uint16_t kMessageTooBig = 1009;

}  // namespace

WsConnection::~WsConnection()
{
    close();
}

bool WsConnection::connected() const
{
    // Tells only whether a socket is stored at this moment; another thread may take it away right
    // after.
    return socket() != nullptr;
}

std::shared_ptr<kv::http::WebSocket> WsConnection::socket() const
{
    std::lock_guard lock(mutex_);
    return socket_;
}

void WsConnection::close()
{
    std::shared_ptr<kv::http::WebSocket> socket;
    {
        std::lock_guard lock(mutex_);
        // Moving the pointer out leaves socket_ null, so of two concurrent calls only one closes
        // the socket, and a repeated call does nothing.
        socket = std::move(socket_);
        session_.reset();
    }
    if (socket) {
        std::error_code ec;
        socket->close(kNormalClosure, {}, ec);
    }
}

bool WsConnection::connect(std::string_view url, std::string& error)
{
    // The old connection ends first, so a failed connect leaves this object unconnected.
    close();
    OpenedRequest opened;
    if (!openHttpRequest("GET", url, opened, error))
        return false;
    const auto& request = opened.request;
    request->setWebSocketUpgrade();
    std::error_code ec;
    if (!request->send({}, ec)) {
        error = "websocket handshake failed err=" + std::to_string(ec.value());
        return false;
    }
    std::shared_ptr<kv::http::WebSocket> socket = kv::http::WebSocket::completeUpgrade(*request, ec);
    if (!socket) {
        // The HTTP status is included because a server can answer the handshake with an ordinary
        // reply instead of an upgrade.
        error = "WinHttpWebSocketCompleteUpgrade failed status=" + std::to_string(request->status())
            + " err=" + std::to_string(ec.value());
        return false;
    }
    // Stored only after the upgrade has succeeded, so other threads never see a half-open socket.
    std::lock_guard lock(mutex_);
    session_ = std::move(opened.session);
    socket_ = std::move(socket);
    return true;
}

void WsConnection::receiveLoop(const WsMessageHandler& handler)
{
    assert(handler);
    // A close from another thread takes the pointer away; this copy keeps the socket alive until
    // the receive that it makes fail has returned.
    while (const auto socket = this->socket()) {
        WsMessage message;
        kv::http::WsBufferType type{};
        std::error_code ec;
        if (!socket->receiveMessage(message, messageLimit_, type, ec)) {
            if (ec == kv::http::Error::messageTooBig) {
                {
                    std::lock_guard lock(mutex_);
                    // Another thread may have connected anew since the copy was made; only the
                    // socket that failed is dropped.
                    if (socket_ == socket) {
                        socket_.reset();
                        session_.reset();
                    }
                }
                // Closed through the local copy, after the lock is released.
                socket->close(kMessageTooBig, "message too big", ec);
            }
            return;
        }
        if (type == kv::http::WsBufferType::Close) {
            // A close from the peer reaches the handler as an empty non-binary message; a failed
            // receive ends the loop without calling it.
            handler(false, {});
            return;
        }
        handler(type == kv::http::WsBufferType::BinaryMessage, std::move(message));
    }
}

bool WsConnection::sendText(std::string_view text, std::string& error)
{
    // The copy keeps the socket object alive through the send even if close() runs meanwhile.
    const auto socket = this->socket();
    if (!socket) {
        error = "ws not connected";
        return false;
    }
    std::error_code ec;
    if (!socket->send(kv::http::WsBufferType::Utf8Message, text, ec)) {
        error = "ws send failed";
        return false;
    }
    return true;
}

}  // namespace kvcast
