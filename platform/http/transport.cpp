// Connecting: name resolution, TCP with a time-out, TLS with the peer's name checked.
#include "platform/http/detail.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace kv::http::detail {

// Takes an Endpoint to a connected and, if secure, verified stream. connectTcp() resolves and
// connects, then handshakeTls() runs on the same stream, in that order; each returns its error
// instead of throwing it.
std::string bareHost(std::string_view host)
{
    // Turns "[::1]" into "::1". The size test comes first because front() on an empty view is
    // undefined.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return std::string(host);
}

std::string hostHeader(const Endpoint& endpoint)
{
    const std::uint16_t defaultPort = endpoint.secure ? 443 : 80;
    // With TLS, port 443 gives "host" and 8443 gives "host:8443"; without TLS, 443 is written out.
    if (endpoint.port == defaultPort)
        return endpoint.host;
    return endpoint.host + ':' + std::to_string(endpoint.port);
}

void expireAfter(beast::tcp_stream& stream, std::chrono::milliseconds limit)
{
    // Zero or less means no limit. The expiry stays on the stream, so it is set anew before each
    // step.
    if (limit.count() > 0)
        stream.expires_after(limit);
    else
        stream.expires_never();
}

net::awaitable<beast::error_code> connectTcp(beast::tcp_stream& stream, const Endpoint& endpoint,
                                             std::chrono::milliseconds limit)
{
    net::ip::tcp::resolver resolver(co_await net::this_coro::executor);
    auto [rec, results] =
        co_await resolver.async_resolve(bareHost(endpoint.host), std::to_string(endpoint.port), asTuple);
    if (rec)
        co_return rec;
    // The clock starts after name resolution and covers the attempts on all resolved addresses
    // together.
    expireAfter(stream, limit);
    auto [cec, chosen] = co_await stream.async_connect(results, asTuple);
    if (!cec)
        stream.socket().set_option(net::ip::tcp::no_delay(true), cec);
    co_return cec;
}

namespace {

// The certificate must name the host connected to; an IP literal must be in its addresses.
bool expectPeerName(SSL* ssl, const std::string& host)
{
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    boost::system::error_code notAddress;
    net::ip::make_address(host, notAddress);
    // No error means that host parsed as an IP address. It gets no server name indication, which
    // carries DNS names only.
    if (!notAddress)
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    // The first call tells the server which certificate to present, the second makes verification
    // compare it with the name.
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 && SSL_set1_host(ssl, host.c_str()) == 1;
}

}  // namespace

net::awaitable<beast::error_code> handshakeTls(beast::ssl_stream<beast::tcp_stream>& stream, const Endpoint& endpoint,
                                               std::chrono::milliseconds limit)
{
    // Must precede the handshake, because the name is checked while the certificate is verified.
    if (!expectPeerName(stream.native_handle(), bareHost(endpoint.host)))
        co_return beast::error_code(net::error::invalid_argument);
    expireAfter(beast::get_lowest_layer(stream), limit);
    auto [ec] = co_await stream.async_handshake(net::ssl::stream_base::client, asTuple);
    co_return ec;
}

}  // namespace kv::http::detail
