// LocalServer: an HTTP and WebSocket server on 127.0.0.1 for the client tests, plain or TLS,
// each connection served by a thread of its own with Beast's blocking API. Tests script what it
// answers: an HTTP response, raw bytes (to send what no well-behaved server would), or a
// WebSocket conversation.
#pragma once

#include <boost/beast/http.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtest {

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// An HTTP answer: the response, or, when raw is set, these bytes as they stand and then the
// connection closed.
struct HttpAnswer {
    HttpResponse response{boost::beast::http::status::ok, 11};
    std::optional<std::string> raw;
};

HttpAnswer textAnswer(int status, std::string body);

// The server side of one WebSocket.
class WsPeer {
public:
    virtual ~WsPeer() = default;
    // One whole message; false once the client closed (closeCode() says how) or the link failed.
    virtual bool read(std::string& message, bool& binary) = 0;
    virtual bool write(bool binary, std::string_view data) = 0;
    // One message sent as one frame per part.
    virtual bool writeFragments(bool binary, const std::vector<std::string>& parts) = 0;
    virtual bool close(std::uint16_t code, std::string_view reason) = 0;
    virtual std::uint16_t closeCode() const = 0;
};

struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

class LocalServer {
public:
    using HttpHandler = std::function<HttpAnswer(const HttpRequest&)>;
    using WsHandler = std::function<void(WsPeer&)>;

    // Upgrade requests go to the WebSocket handler when there is one, else to the HTTP handler.
    explicit LocalServer(HttpHandler http, WsHandler ws = {}, std::optional<TlsIdentity> tls = {});
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    bool listening() const;
    std::uint16_t port() const;
    // The HTTP requests answered so far, oldest first.
    std::vector<HttpRequest> requests() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kvtest
