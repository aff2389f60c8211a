// State of one WebSocket: its stream, the I/O thread that runs every operation on it, and the
// locks that keep to one send and one receive at a time.
#pragma once

#include "platform/http/detail.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace kv::http::detail {

namespace websocket = beast::websocket;

struct WsCore {
    using Plain = websocket::stream<beast::tcp_stream>;
    using Tls = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    WsCore(std::shared_ptr<SessionCore> session, bool secure);
    ~WsCore();

    // Connects and performs the upgrade on the calling thread; the response is the server's,
    // also when it refused.
    beast::error_code handshake(const Endpoint& endpoint, const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& headers,
                                websocket::response_type& response);

    // Starts the I/O thread; from then on operations go through call().
    void start();

    // Runs a coroutine on the I/O thread and waits for its result.
    template <class Fn>
    auto call(Fn fn)
    {
        return net::co_spawn(ioc, std::move(fn), net::use_future).get();
    }

    // Applies fn to whichever stream this is.
    template <class Fn>
    decltype(auto) visit(Fn&& fn)
    {
        if (tls)
            return fn(*tls);
        return fn(*plain);
    }

    const std::shared_ptr<SessionCore> session;
    net::io_context ioc;
    std::unique_ptr<Plain> plain;
    std::unique_ptr<Tls> tls;

    std::mutex sendMutex;  // one send at a time
    std::mutex receiveMutex;  // one receive at a time
    std::mutex closeMutex;  // one close at a time
    std::atomic<bool> closing{false};
    bool closeSent = false;  // I/O thread only

    mutable std::mutex peerMutex;  // guards the peer's close frame
    std::uint16_t peerCloseStatus = 0;
    std::string peerCloseReason;

private:
    std::optional<net::executor_work_guard<net::io_context::executor_type>> work_;
    std::thread thread_;
};

}  // namespace kv::http::detail
