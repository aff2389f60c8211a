// The viewer's HTTP and WebSocket client: a blocking API in the manner of WinHTTP (session,
// connection, request; WebSocket upgrade, send, receive, close) over Boost.Beast and OpenSSL.
//
// Every https/wss peer is verified against the system trust store and must carry the host name
// (or IP address) that was connected to; nothing turns that off. A test may trust a further CA
// (Session::addTrustedCertificates, or the PEM file named by KV_HTTP_EXTRA_CA when a session
// opens); that only adds roots.
//
// Functions report failure as false (or null) and an error code; no exception leaves them.
// A session and its connections may be used from any number of threads; one Request belongs
// to one thread at a time. A WebSocket takes one send and one receive at the same time, from
// different threads, and close() from any thread, which also ends a receive that is waiting. It has
// no thread of its own: its I/O runs on the threads that call it (a receive reads on its own thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace kv::http {

// Failures of this layer itself; transport and TLS failures carry the codes of Asio and OpenSSL.
enum class Error {
    invalidHost = 1,  // empty host or port 0
    invalidMethod,  // not an HTTP token
    invalidPath,  // not starting with '/', or holding blanks or control characters
    invalidHeader,  // a header name that is not a token, or a CR/LF/NUL in its value
    notUpgraded,  // completeUpgrade() without a WebSocket upgrade request that was sent
    notConnected,  // the WebSocket was closed
    invalidBufferType,  // send() of anything but a whole binary or UTF-8 message; empty buffer
    extraCaFile,  // KV_HTTP_EXTRA_CA names a file without usable certificates
    bodyTooLarge,  // a response body over the request's body limit
    messageTooBig,  // a WebSocket message over the receive's limit
};
const std::error_category& errorCategory();
std::error_code make_error_code(Error e);

// Time limits of a session (WinHttpSetTimeouts); zero means no limit. A WebSocket waits for
// messages without limit.
struct Timeouts {
    std::chrono::milliseconds connect{60000};  // name resolution is not limited; TCP and TLS set-up
    std::chrono::milliseconds send{30000};  // writing a request, a WebSocket message or a close
    std::chrono::milliseconds receive{30000};  // each wait for response data; the close handshake
};

namespace detail {
struct SessionCore;
struct WsCore;
}  // namespace detail

// WinHttpOpen: user agent, trust and time-outs shared by its connections. Connections keep what
// they need alive, so a session may be closed while requests of other threads still run.
class Session {
public:
    static std::unique_ptr<Session> open(std::string userAgent, std::error_code& ec);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Adds the certificates of a PEM file to the trusted roots, on top of the system store.
    bool addTrustedCertificates(const std::string& pemFile, std::error_code& ec);
    void setTimeouts(const Timeouts& timeouts);
    Timeouts timeouts() const;
    std::string userAgent() const;

private:
    explicit Session(std::shared_ptr<detail::SessionCore> core);
    std::shared_ptr<detail::SessionCore> core_;
    friend class Connection;
};

// WinHttpConnect: a host and port; nothing goes over the network until a request is sent. A
// bracketed IPv6 literal ("[::1]") is accepted as such.
class Connection {
public:
    static std::unique_ptr<Connection> open(const Session& session, std::string host, std::uint16_t port,
                                            std::error_code& ec);
    ~Connection();

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

private:
    Connection(std::shared_ptr<detail::SessionCore> session, std::string host, std::uint16_t port);
    std::shared_ptr<detail::SessionCore> session_;
    std::string host_;
    std::uint16_t port_;
    friend class Request;
};

// WinHttpOpenRequest .. WinHttpReadData: one request on a connection of its own, closed when the
// response has been read. Host, User-Agent and (with a body, or for POST/PUT) Content-Length are
// set here; everything else comes from addHeader().
class Request {
public:
    static std::unique_ptr<Request> open(const Connection& connection, std::string method, std::string path,
                                         bool secure, std::error_code& ec);
    ~Request();

    bool addHeader(std::string_view name, std::string_view value, std::error_code& ec);
    // WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET: send() performs the WebSocket handshake and, when the
    // server agrees, keeps the connection for completeUpgrade().
    void setWebSocketUpgrade();

    // Sends the request and reads the whole response. True once a complete response arrived,
    // whatever its status; a body cut off before its announced end, or one longer than the body
    // limit (Error::bodyTooLarge, found as soon as it is announced or overrun), is a failure.
    bool send(std::string_view body, std::error_code& ec);

    // Bytes of response body accepted at most; far above any reply the programs read.
    static constexpr std::size_t kDefaultBodyLimit = 16 * 1024 * 1024;
    void setBodyLimit(std::size_t bytes) { bodyLimit_ = bytes; }

    int status() const { return status_; }  // 0 until a response arrived
    const std::string& body() const { return body_; }

private:
    Request(const Connection& connection, std::string method, std::string path, bool secure);
    std::shared_ptr<detail::SessionCore> session_;
    std::string host_;
    std::uint16_t port_;
    std::string method_;
    std::string path_;
    bool secure_;
    bool upgrade_ = false;
    std::size_t bodyLimit_ = kDefaultBodyLimit;
    std::vector<std::pair<std::string, std::string>> headers_;
    int status_ = 0;
    std::string body_;
    std::error_code upgradeError_;
    std::shared_ptr<detail::WsCore> upgraded_;
    friend class WebSocket;
};

// WINHTTP_WEB_SOCKET_BUFFER_TYPE.
enum class WsBufferType {
    BinaryMessage,  // the last (or only) part of a binary message
    BinaryFragment,  // part of a binary message; more follows
    Utf8Message,
    Utf8Fragment,
    Close,  // the peer closed; closeStatus() tells why
};

class WebSocket {
public:
    // WinHttpWebSocketCompleteUpgrade: takes over the connection of a sent upgrade request.
    // Fails with the handshake's error when the server refused (request.status() tells how).
    static std::unique_ptr<WebSocket> completeUpgrade(Request& request, std::error_code& ec);
    ~WebSocket();  // drops the connection without a close handshake when close() was not called
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Sends one whole message; type is BinaryMessage or Utf8Message (UTF-8 is not checked here).
    bool send(WsBufferType type, std::string_view data, std::error_code& ec);

    // Receives what has arrived of the current message, up to buffer.size() bytes, and says
    // whether the message is complete. A close from the peer gives type Close and 0 bytes; a
    // local close() makes a waiting receive fail.
    bool receive(std::span<char> buffer, std::size_t& received, WsBufferType& type, std::error_code& ec);
    // Receives one whole message (type BinaryMessage, Utf8Message or Close) into message, read there
    // straight from the socket. One longer than limit bytes (0: any length) fails with
    // Error::messageTooBig, the rest of it unread: the socket is of no further use but to close().
    bool receiveMessage(std::vector<std::uint8_t>& message, std::size_t limit, WsBufferType& type, std::error_code& ec);

    // Sends a close frame with the status and reason, waits for the peer's (within the receive
    // time-out) and drops the connection. Safe from any thread and more than once.
    bool close(std::uint16_t status, std::string_view reason, std::error_code& ec);

    // The status and reason of the peer's close frame; 0 and empty before one arrived.
    std::uint16_t closeStatus() const;
    std::string closeReason() const;

private:
    explicit WebSocket(std::shared_ptr<detail::WsCore> core);
    std::shared_ptr<detail::WsCore> core_;
};

}  // namespace kv::http

template <>
struct std::is_error_code_enum<kv::http::Error> : std::true_type {
};
