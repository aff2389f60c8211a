// State of one WebSocket: its stream, the I/O context that runs every operation on it, and the
// locks that keep to one send and one receive at a time.
//
// No thread of its own runs the I/O: each blocking call runs it on the caller's thread until its own
// operation is done, unless another caller already runs it, in which case that caller carries the
// operation out. So a receive reads from the socket on the receiving thread itself, and a send or a
// close made while a receive waits is done by the receiving thread, which its arrival wakes.
#pragma once

#include "platform/http/detail.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

namespace kv::http::detail {

namespace websocket = beast::websocket;

struct WsCore {
    using Plain = websocket::stream<beast::tcp_stream>;
    using Tls = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    WsCore(std::shared_ptr<SessionCore> session, bool secure);
    ~WsCore();

    // Connects and performs the upgrade; the response is the server's, also when it refused.
    beast::error_code handshake(const Endpoint& endpoint, const std::string& path,
                                const std::vector<std::pair<std::string, std::string>>& headers,
                                websocket::response_type& response);

    // Runs a coroutine on the socket and waits for its result (an exception inside it is rethrown).
    template <class Fn>
    auto call(Fn fn)
    {
        using Result = typename std::invoke_result_t<Fn&>::value_type;
        // Shared with the completion, which would outlive this call should running the I/O throw.
        struct Outcome {
            std::atomic<bool> done{false};
            std::exception_ptr error;
            Result value{};
        };
        auto outcome = std::make_shared<Outcome>();
        net::co_spawn(ioc, std::move(fn), [this, outcome](std::exception_ptr error, Result value) {
            outcome->error = error;
            outcome->value = std::move(value);
            finish(outcome->done);
        });
        runUntil(outcome->done);
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return std::move(outcome->value);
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
    bool closeSent = false;  // only while running the I/O

    mutable std::mutex peerMutex;  // guards the peer's close frame
    std::uint16_t peerCloseStatus = 0;
    std::string peerCloseReason;

private:
    // Runs the I/O on this thread until done is set, or waits while another caller runs it.
    void runUntil(const std::atomic<bool>& done);
    // Sets a call's done flag and wakes the callers that wait.
    void finish(std::atomic<bool>& done);

    // Keeps run_one() waiting for work rather than returning when no operation is under way.
    net::executor_work_guard<net::io_context::executor_type> m_work{ioc.get_executor()};
    std::mutex m_runMutex;  // guards m_running and the done flags' changes
    std::condition_variable m_runnerLeft;  // a call finished, or the caller running the I/O stopped
    bool m_running = false;  // a caller runs the I/O
};

}  // namespace kv::http::detail
