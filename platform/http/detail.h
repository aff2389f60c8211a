// Internals shared by the request and WebSocket code: the session core, connecting with
// time-outs, and the TLS peer check.
#pragma once

#include "platform/http/http.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>

#include <mutex>
#include <string>

namespace kv::http::detail {

namespace net = boost::asio;
namespace beast = boost::beast;

inline constexpr auto asTuple = net::as_tuple(net::use_awaitable);

struct SessionCore {
    explicit SessionCore(std::string agent)
        : userAgent(std::move(agent))
    {
    }

    const std::string userAgent;
    // Verification settings and any extra roots; the system store joins it in trustedTls().
    net::ssl::context tls{net::ssl::context::tls_client};

    // The context for an https/wss connection. The system trust store is read on the first call:
    // parsing it costs tens of milliseconds of CPU that a process speaking only plain HTTP and
    // WebSocket never needs. Should it fail to load, verification still runs and refuses every peer.
    net::ssl::context& trustedTls();
    std::once_flag m_systemTrustLoaded;

    mutable std::mutex mutex;  // guards timeouts
    Timeouts timeouts;

    Timeouts currentTimeouts() const
    {
        std::lock_guard lock(mutex);
        return timeouts;
    }
};

// Where a request goes; copied out of its Connection so that the request stands alone.
struct Endpoint {
    std::string host;  // as given, brackets of an IPv6 literal included
    std::uint16_t port = 0;
    bool secure = false;
};

// The host without the brackets of an IPv6 literal: what the resolver and the certificate
// check take.
std::string bareHost(std::string_view host);

// The Host header: the host, and the port when it is not the scheme's default.
std::string hostHeader(const Endpoint& endpoint);

// Sets the stream's timer for the next operation; zero means no limit.
void expireAfter(beast::tcp_stream& stream, std::chrono::milliseconds limit);

// Resolves the host and connects within the connect time-out.
net::awaitable<beast::error_code> connectTcp(beast::tcp_stream& stream, const Endpoint& endpoint,
                                             std::chrono::milliseconds limit);

// Server name indication and the name (or address) the certificate must carry, then the
// handshake within the connect time-out. Chain verification comes from the session's context.
net::awaitable<beast::error_code> handshakeTls(beast::ssl_stream<beast::tcp_stream>& stream, const Endpoint& endpoint,
                                               std::chrono::milliseconds limit);

}  // namespace kv::http::detail
