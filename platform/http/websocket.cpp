// WebSocket: upgrade, messages both ways, and the close handshake. Every operation runs on the
// socket's I/O context, driven by the blocking calls themselves (ws_core.h), so one thread can wait
// in receive() while another sends or closes.
#include "platform/http/ws_core.h"
#include <algorithm>
#include <cassert>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

namespace kv::http {

namespace detail {

WsCore::WsCore(std::shared_ptr<SessionCore> sessionCore, bool secure)
    : session(std::move(sessionCore))
{
    if (secure)
        tls = std::make_unique<Tls>(ioc, session->trustedTls());
    else
        plain = std::make_unique<Plain>(ioc);
}

// No call is under way: each keeps the core alive until it has returned.
WsCore::~WsCore()
{
    visit([](auto& ws) { beast::get_lowest_layer(ws).close(); });
}

void WsCore::runUntil(const std::atomic<bool>& done)
{
    std::unique_lock lock(m_runMutex);
    while (!done) {
        if (m_running) {
            m_runnerLeft.wait(lock);
            continue;
        }
        m_running = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            while (!done.load(std::memory_order_acquire))
                ioc.run_one();
        } catch (...) {
            failure = std::current_exception();
        }
        // Hands the I/O over to the callers still waiting.
        lock.lock();
        m_running = false;
        m_runnerLeft.notify_all();
        if (failure)
            std::rethrow_exception(failure);
    }
}

void WsCore::finish(std::atomic<bool>& done)
{
    {
        std::lock_guard lock(m_runMutex);
        done.store(true, std::memory_order_release);
    }
    m_runnerLeft.notify_all();
}

namespace {

template <class Ws>
net::awaitable<beast::error_code> upgradeOn(Ws& ws, std::string userAgent, Timeouts limits, Endpoint endpoint,
                                            std::string path, std::vector<std::pair<std::string, std::string>> headers,
                                            websocket::response_type& response)
{
    auto& tcp = beast::get_lowest_layer(ws);
    if (auto ec = co_await connectTcp(tcp, endpoint, limits.connect))
        co_return ec;
    if constexpr (std::is_same_v<Ws, WsCore::Tls>) {
        if (auto ec = co_await handshakeTls(ws.next_layer(), endpoint, limits.connect))
            co_return ec;
    }
    ws.set_option(websocket::stream_base::decorator([userAgent, headers](websocket::request_type& req) {
        req.set(beast::http::field::user_agent, userAgent);
        for (const auto& [name, value] : headers)
            req.insert(name, value);
    }));
    // Messages of any length are taken: receive() hands them over in parts.
    ws.read_message_max(0);
    expireAfter(tcp, limits.receive);
    auto [ec] = co_await ws.async_handshake(response, hostHeader(endpoint), path, asTuple);
    tcp.expires_never();
    co_return ec;
}

// Runs op; past the limit the connection is dropped, which ends op with a failure.
template <class Ws, class Op>
net::awaitable<beast::error_code> guarded(Ws& ws, std::chrono::milliseconds limit, Op op)
{
    if (limit.count() <= 0)
        co_return std::get<0>(co_await std::move(op));
    net::steady_timer timer(co_await net::this_coro::executor, limit);
    auto expired = std::make_shared<bool>(false);
    timer.async_wait([&ws, expired](beast::error_code ec) {
        if (!ec) {
            *expired = true;
            beast::get_lowest_layer(ws).close();
        }
    });
    auto result = co_await std::move(op);
    timer.cancel();
    if (*expired)
        co_return beast::error::timeout;
    co_return std::get<0>(result);
}

struct ReadResult {
    beast::error_code ec;
    std::size_t size = 0;
    bool binary = false;
    bool done = false;
};

template <class Ws>
ReadResult describeRead(WsCore& core, Ws& ws, beast::error_code ec, std::size_t size)
{
    if (ec == websocket::error::closed && !core.closing) {
        std::lock_guard lock(core.peerMutex);
        core.peerCloseStatus = ws.reason().code;
        core.peerCloseReason.assign(ws.reason().reason.data(), ws.reason().reason.size());
    }
    return {ec, size, ws.got_binary(), ws.is_message_done()};
}

bool finishRead(WsCore& core, const ReadResult& r, WsBufferType& type, std::error_code& ec)
{
    if (core.closing) {
        ec = std::make_error_code(std::errc::operation_canceled);
        return false;
    }
    if (r.ec == websocket::error::closed) {
        type = WsBufferType::Close;
        ec.clear();
        return true;
    }
    // readWhole() stopped a message longer than its limit.
    if (r.ec == websocket::error::buffer_overflow) {
        ec = Error::messageTooBig;
        return false;
    }
    if (r.ec) {
        ec = r.ec;
        return false;
    }
    if (r.binary)
        type = r.done ? WsBufferType::BinaryMessage : WsBufferType::BinaryFragment;
    else
        type = r.done ? WsBufferType::Utf8Message : WsBufferType::Utf8Fragment;
    ec.clear();
    return true;
}

// An exception inside an operation (out of memory) ends the call with this.
std::error_code internalFailure()
{
    return std::make_error_code(std::errc::io_error);
}

// One read on the socket, under the receive lock: read(ws) is the read's awaitable of (error,
// size). When it brings a frame or the peer's close, type is set and take(result) runs; every other
// outcome (closing, a failed read, an exception) is a failure in ec.
template <class Read, class Take>
bool readOnce(WsCore& core, Read read, Take take, WsBufferType& type, std::error_code& ec)
{
    std::lock_guard lock(core.receiveMutex);
    if (core.closing) {
        ec = Error::notConnected;
        return false;
    }
    try {
        auto r = core.call([&core, &read]() -> net::awaitable<ReadResult> {
            co_return co_await core.visit([&](auto& ws) -> net::awaitable<ReadResult> {
                auto [rec, n] = co_await read(ws);
                co_return describeRead(core, ws, rec, n);
            });
        });
        if (!finishRead(core, r, type, ec))
            return false;
        take(r);
        return true;
    } catch (const std::exception&) {
        ec = internalFailure();
        return false;
    }
}

// Reads the rest of the current message straight into message, which can then be handed on as it
// is. Past limit bytes (0: none) it stops with buffer_overflow, leaving the stream sound (a read that
// Beast itself cuts short fails the stream), so that it can still be closed with a status.
template <class Ws>
net::awaitable<std::tuple<beast::error_code, std::size_t>> readWhole(Ws& ws, std::vector<std::uint8_t>& message,
                                                                     std::size_t limit)
{
    const std::size_t bound = limit != 0 ? limit : message.max_size() - 1;
    do {
        const std::size_t have = message.size();
        // One byte over the bound may be asked for: getting it shows that the message is too long.
        const std::size_t want = std::min(ws.read_size_hint(), bound + 1 - have);
        message.resize(have + want);
        auto [ec, n] = co_await ws.async_read_some(net::buffer(message.data() + have, want), asTuple);
        message.resize(have + n);
        if (ec)
            co_return std::tuple{ec, message.size()};
        if (message.size() > bound)
            co_return std::tuple{beast::error_code(websocket::error::buffer_overflow), message.size()};
    } while (!ws.is_message_done());
    co_return std::tuple{beast::error_code(), message.size()};
}

// A close frame holds at most 123 bytes of reason.
websocket::close_reason closeReasonOf(std::uint16_t status, std::string_view reason)
{
    reason = reason.substr(0, websocket::close_reason{}.reason.max_size());
    websocket::close_reason why(beast::string_view(reason.data(), reason.size()));
    why.code = status;
    return why;
}

}  // namespace

beast::error_code WsCore::handshake(const Endpoint& endpoint, const std::string& path,
                                    const std::vector<std::pair<std::string, std::string>>& headers,
                                    websocket::response_type& response)
{
    const Timeouts limits = session->currentTimeouts();
    return call([&]() -> net::awaitable<beast::error_code> {
        co_return co_await visit(
            [&](auto& ws) { return upgradeOn(ws, session->userAgent, limits, endpoint, path, headers, response); });
    });
}

}  // namespace detail

using detail::WsCore;
namespace net = detail::net;
namespace beast = detail::beast;
namespace websocket = detail::websocket;

WebSocket::WebSocket(std::shared_ptr<WsCore> core)
    : core_(std::move(core))
{
}

WebSocket::~WebSocket() = default;

std::unique_ptr<WebSocket> WebSocket::completeUpgrade(Request& request, std::error_code& ec)
{
    if (!request.upgraded_) {
        ec = request.upgradeError_ ? request.upgradeError_ : make_error_code(Error::notUpgraded);
        return nullptr;
    }
    try {
        std::unique_ptr<WebSocket> socket(new WebSocket(std::move(request.upgraded_)));
        ec.clear();
        return socket;
    } catch (const std::bad_alloc&) {
        ec = detail::internalFailure();
    }
    return nullptr;
}

bool WebSocket::send(WsBufferType type, std::string_view data, std::error_code& ec)
{
    if (type != WsBufferType::BinaryMessage && type != WsBufferType::Utf8Message) {
        ec = Error::invalidBufferType;
        return false;
    }
    WsCore& core = *core_;
    std::lock_guard lock(core.sendMutex);
    if (core.closing) {
        ec = Error::notConnected;
        return false;
    }
    const bool binary = type == WsBufferType::BinaryMessage;
    const auto limit = core.session->currentTimeouts().send;
    try {
        beast::error_code result = core.call([&core, binary, data, limit]() -> net::awaitable<beast::error_code> {
            co_return co_await core.visit([&](auto& ws) {
                ws.binary(binary);
                return detail::guarded(ws, limit,
                                       ws.async_write(net::buffer(data.data(), data.size()), detail::asTuple));
            });
        });
        ec = result;
    } catch (const std::exception&) {
        ec = detail::internalFailure();
    }
    return !ec;
}

bool WebSocket::receive(std::span<char> buffer, std::size_t& received, WsBufferType& type, std::error_code& ec)
{
    received = 0;
    if (buffer.empty()) {
        ec = Error::invalidBufferType;
        return false;
    }
    return detail::readOnce(
        *core_,
        [buffer](auto& ws) { return ws.async_read_some(net::buffer(buffer.data(), buffer.size()), detail::asTuple); },
        [&](const detail::ReadResult& r) { received = type == WsBufferType::Close ? 0 : r.size; }, type, ec);
}

bool WebSocket::receiveMessage(std::vector<std::uint8_t>& message, std::size_t limit, WsBufferType& type,
                               std::error_code& ec)
{
    message.clear();
    return detail::readOnce(
        *core_, [&message, limit](auto& ws) { return detail::readWhole(ws, message, limit); },
        [&](const detail::ReadResult&) {
            if (type == WsBufferType::Close)
                message.clear();
        },
        type, ec);
}

bool WebSocket::close(std::uint16_t status, std::string_view reason, std::error_code& ec)
{
    WsCore& core = *core_;
    std::lock_guard lock(core.closeMutex);
    core.closing = true;
    // A peer that never answers our close frame must not hold up the caller (a viewer shutting down
    // joins the thread that closes): the handshake gets a couple of seconds, then the socket is cut.
    constexpr std::chrono::milliseconds kCloseHandshakeLimit{2000};
    const auto receiveLimit = core.session->currentTimeouts().receive;
    const auto limit = receiveLimit.count() > 0 ? std::min(receiveLimit, kCloseHandshakeLimit) : kCloseHandshakeLimit;
    try {
        const websocket::close_reason why = detail::closeReasonOf(status, reason);
        beast::error_code result = core.call([&core, why, limit]() -> net::awaitable<beast::error_code> {
            co_return co_await core.visit([&](auto& ws) -> net::awaitable<beast::error_code> {
                beast::error_code cec;
                assert(core.ioc.get_executor().running_in_this_thread());
                if (!core.closeSent && ws.is_open()) {
                    core.closeSent = true;
                    cec = co_await detail::guarded(ws, limit, ws.async_close(why, detail::asTuple));
                    if (cec == websocket::error::closed)
                        cec = {};
                }
                // Also ends a receive that is still waiting.
                beast::get_lowest_layer(ws).close();
                co_return cec;
            });
        });
        ec = result;
    } catch (const std::exception&) {
        ec = detail::internalFailure();
    }
    return !ec;
}

std::uint16_t WebSocket::closeStatus() const
{
    std::lock_guard lock(core_->peerMutex);
    return core_->peerCloseStatus;
}

std::string WebSocket::closeReason() const
{
    std::lock_guard lock(core_->peerMutex);
    return core_->peerCloseReason;
}

}  // namespace kv::http
