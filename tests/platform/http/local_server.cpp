/*
 * Runs a blocking HTTP, TLS and WebSocket server on a loopback port, with one thread per
 * connection. The constructor binds and starts the accept thread; each accepted socket passes
 * through serve(), which adds TLS if configured, to serveOn(), which reads one request and hands
 * it to the WebSocket or the HTTP handler. The mutex guards the request list and the connection
 * threads, which several threads touch. Destruction stops accepting first and then joins the
 * connections, so it waits for as long as a handler or client keeps one open.
 */
#include "local_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <thread>

namespace kvtest {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

HttpAnswer textAnswer(int status, std::string body)
{
    HttpAnswer answer;
    answer.response.result(static_cast<unsigned>(status));
    answer.response.set(bhttp::field::content_type, "text/plain");
    answer.response.body() = std::move(body);
    // Has to follow the body, since it derives Content-Length from it.
    answer.response.prepare_payload();
    return answer;
}

struct LocalServer::State {
    HttpHandler http;
    WsHandler ws;
    net::io_context ioc;
    std::optional<net::ssl::context> tls;
    // Declared after ioc, which must exist before the acceptor and outlive it.
    tcp::acceptor acceptor{ioc};
    std::uint16_t port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex mutex;  // guards the lists below
    std::vector<HttpRequest> requests;
    std::vector<std::thread> connections;

    void acceptLoop();
    void serve(tcp::socket socket);
    template <class Stream>
    void serveOn(Stream& stream);
};

namespace {

template <class Stream>
class WsPeerOn final : public WsPeer {
public:
    explicit WsPeerOn(Stream&& stream)
        : ws_(std::move(stream))
    {
        // Zero lifts Beast's limit on the size of a message.
        ws_.read_message_max(0);
    }

    // Takes the request that serveOn() has already read from the stream, so the handshake does not
    // wait for a second one.
    bool accept(const HttpRequest& upgrade)
    {
        beast::error_code ec;
        ws_.accept(upgrade, ec);
        return !ec;
    }

    // Returns false on any error, the client's close included; closeCode() then tells the code
    // received.
    bool read(std::string& message, bool& binary) override
    {
        beast::flat_buffer buffer;
        beast::error_code ec;
        ws_.read(buffer, ec);
        if (ec)
            return false;
        message = beast::buffers_to_string(buffer.data());
        binary = ws_.got_binary();
        return true;
    }

    bool write(bool binary, std::string_view data) override
    {
        beast::error_code ec;
        ws_.binary(binary);
        ws_.write(net::buffer(data.data(), data.size()), ec);
        return !ec;
    }

    bool writeFragments(bool binary, const std::vector<std::string>& parts) override
    {
        beast::error_code ec;
        ws_.binary(binary);
        // Without this Beast could split a part further; now each write_some() sends one frame. It
        // stays off for later writes on this peer.
        ws_.auto_fragment(false);
        // Only the last part carries the final flag: three parts go out with false, false, true.
        // An empty list sends nothing and returns true.
        for (std::size_t i = 0; i < parts.size() && !ec; ++i)
            ws_.write_some(i + 1 == parts.size(), net::buffer(parts[i]), ec);
        return !ec;
    }

    bool close(std::uint16_t code, std::string_view reason) override
    {
        beast::error_code ec;
        websocket::close_reason why(beast::string_view(reason.data(), reason.size()));
        why.code = code;
        ws_.close(why, ec);
        return !ec;
    }

    std::uint16_t closeCode() const override { return ws_.reason().code; }

private:
    websocket::stream<Stream> ws_;
};

}  // namespace

template <class Stream>
void LocalServer::State::serveOn(Stream& stream)
{
    beast::flat_buffer buffer;
    HttpRequest request;
    beast::error_code ec;
    bhttp::read(stream, buffer, request, ec);
    if (ec)
        return;
    // An upgrade is not added to requests. Without a WebSocket handler it is treated as an
    // ordinary request.
    if (websocket::is_upgrade(request) && ws) {
        WsPeerOn<Stream> peer(std::move(stream));
        if (peer.accept(request))
            ws(peer);
        // The stream has been moved into the peer, so the shutdown at the end must not be reached.
        return;
    }
    {
        // Recorded before the handler runs, so a client that has its answer finds its request
        // listed. The lock is released first, so a slow handler does not hold up other
        // connections.
        std::lock_guard lock(mutex);
        requests.push_back(request);
    }
    HttpAnswer answer = http(request);
    if (answer.raw) {
        // Raw answers go out byte for byte, without Beast adding a status line or headers.
        net::write(stream, net::buffer(*answer.raw), ec);
    } else {
        answer.response.keep_alive(false);
        bhttp::write(stream, answer.response, ec);
    }
    // Ends the connection after one answer, at the TCP level even under TLS.
    beast::get_lowest_layer(stream).socket().shutdown(tcp::socket::shutdown_both, ec);
}

void LocalServer::State::serve(tcp::socket socket)
{
    if (!tls) {
        beast::tcp_stream stream(std::move(socket));
        serveOn(stream);
        return;
    }
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *tls);
    beast::error_code ec;
    stream.handshake(net::ssl::stream_base::server, ec);
    if (!ec)
        serveOn(stream);
}

void LocalServer::State::acceptLoop()
{
    for (;;) {
        tcp::socket socket(ioc);
        beast::error_code ec;
        acceptor.accept(socket, ec);
        // The flag is tested after accept returns, because the destructor's own connection is what
        // ends the wait.
        if (stopping || ec)
            return;
        std::lock_guard lock(mutex);
        connections.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
    }
}

LocalServer::LocalServer(HttpHandler http, WsHandler ws, std::optional<TlsIdentity> tls)
    : state_(std::make_shared<State>())
{
    state_->http = std::move(http);
    state_->ws = std::move(ws);
    beast::error_code ec;
    if (tls) {
        state_->tls.emplace(net::ssl::context::tls_server);
        state_->tls->use_certificate_chain_file(tls->certificateFile, ec);
        if (!ec)
            state_->tls->use_private_key_file(tls->keyFile, net::ssl::context::pem, ec);
        // On any failure the constructor returns with port 0 and no accept thread, which
        // listening() reports as false.
        if (ec)
            return;
    }
    const tcp::endpoint loopback(net::ip::make_address_v4("127.0.0.1"), 0);
    state_->acceptor.open(loopback.protocol(), ec);
    if (!ec)
        state_->acceptor.bind(loopback, ec);
    if (!ec)
        state_->acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        return;
    // The port was bound as 0, so the system chose one; it is read back here.
    state_->port = state_->acceptor.local_endpoint().port();
    state_->acceptThread = std::thread([s = state_.get()] { s->acceptLoop(); });
}

LocalServer::~LocalServer()
{
    State& s = *state_;
    if (s.acceptThread.joinable()) {
        // Set before connecting, so that the woken accept thread is sure to see it.
        s.stopping = true;
        // Wake the blocked accept with a connection of our own.
        tcp::socket waker(s.ioc);
        beast::error_code ec;
        waker.connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), s.port), ec);
        s.acceptThread.join();
    }
    // Connections end with their client, which every test closes or destroys before this.
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(s.mutex);
        // Moved out under the lock but joined without it: a connection thread takes the same mutex
        // to record its request, and joining while holding it could deadlock. No thread can be
        // added any more, as the accept thread has ended.
        connections = std::move(s.connections);
    }
    for (auto& t : connections)
        t.join();
}

bool LocalServer::listening() const
{
    return state_->port != 0;
}

std::uint16_t LocalServer::port() const
{
    return state_->port;
}

std::vector<HttpRequest> LocalServer::requests() const
{
    std::lock_guard lock(state_->mutex);
    // The copy is made under the lock, so the caller's list does not change as further requests
    // come in.
    return state_->requests;
}

}  // namespace kvtest
