// One HTTP request on a connection of its own: connect, write, read the whole response.
#include "platform/http/ws_core.h"

#include <boost/asio/use_future.hpp>
#include <boost/beast/http.hpp>

#include <optional>

namespace kv::http {

namespace detail {
namespace {

namespace bhttp = beast::http;

// Sends an HTTP request on a fresh connection for each call, blocking the caller, and keeps the
// response's status and body. Text bound for the request line or a header is checked when it is
// handed in, so send() can use it as it stands. An ordinary request travels as an Exchange through
// coroutines on a private io_context, which connect, write, read and fill in the result. An
// upgrade goes through a WsCore instead, which stays in upgraded_ until
// WebSocket::completeUpgrade() takes it. Headers and the upgrade flag count only if set before
// send().
bool isTokenChar(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return c != 0 && std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A space would end the target early in the request line, so "/a b" fails while "/a%20b" passes.
// Bytes from 0x80 up pass, because the loop reads them as unsigned.
bool isPath(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    for (unsigned char c : path)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

bool isHeaderValue(std::string_view value)
{
    // The length 3 is needed because the set itself contains a NUL; built from the literal alone,
    // the view would stop after CR and LF. A CR or LF in a value would start a new header line.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Lives on the stack of send(), which fills in the inputs; the coroutines hold it by reference and
// write status and body only once a final response has been read whole.
struct Exchange {
    Endpoint endpoint;
    Timeouts limits;
    // Zero is a real limit of no bytes here, not "unlimited", so send() has to set it.
    std::size_t bodyLimit = 0;
    bhttp::request<bhttp::string_body> request;
    int status = 0;
    std::string body;
};

// Reads the response, each wait for data within the receive time-out. Interim (1xx) responses
// are skipped. The body must end where the response says it ends: a connection that closes
// before the announced length (or the last chunk) fails the read, and so does a body over the limit.
template <class Stream>
net::awaitable<beast::error_code> readResponse(Stream& stream, Exchange& x)
{
    auto& tcp = beast::get_lowest_layer(stream);
    // Declared outside the loop because one read can bring an interim response together with the
    // start of the next; those extra bytes must still be there for the next parser.
    beast::flat_buffer buffer;
    const bool head = x.request.method() == bhttp::verb::head;
    for (;;) {
        bhttp::response_parser<bhttp::string_body> parser;
        parser.body_limit(x.bodyLimit);
        // A HEAD response may announce a length but carries no body. Without skip the parser would
        // wait for bytes that never come.
        if (head)
            parser.skip(true);
        while (!parser.is_done()) {
            // Renewed before each read, so a long body may take longer than the limit in total as
            // long as data keeps arriving.
            expireAfter(tcp, x.limits.receive);
            auto [ec, n] = co_await bhttp::async_read_some(stream, buffer, parser, asTuple);
            if (ec == net::ssl::error::stream_truncated && parser.is_header_done() && parser.need_eof()) {
                // A body that runs to the end of the connection: the closing without a TLS
                // close_notify marks its end.
                parser.put_eof(ec);
            }
            if (ec)
                co_return ec;
        }
        const int status = parser.get().result_int();
        // Beast takes any three digits; below 100 is no status, and 0 would read as no response at all.
        if (status < 100)
            co_return beast::error_code(bhttp::error::bad_status);
        // 103 / 100 is 1, so the loop goes on with a new parser; 204 / 100 is 2, so that response
        // is the result.
        if (status / 100 == 1)
            continue;
        x.status = status;
        x.body = std::move(parser.get().body());
        co_return beast::error_code{};
    }
}

template <class Stream>
net::awaitable<beast::error_code> exchangeOn(Stream& stream, Exchange& x)
{
    // Derives the length fields from the body, so it must come after the body is set and before
    // the write.
    x.request.prepare_payload();
    auto& tcp = beast::get_lowest_layer(stream);
    // Set once for the whole write, unlike the receive limit, which starts again with each read.
    expireAfter(tcp, x.limits.send);
    auto [wec, written] = co_await bhttp::async_write(stream, x.request, asTuple);
    if (wec)
        co_return wec;
    co_return co_await readResponse(stream, x);
}

// The session is held by value so that its TLS context outlives the stream; x is only borrowed and
// must live until the coroutine ends.
net::awaitable<beast::error_code> runExchange(std::shared_ptr<SessionCore> session, Exchange& x)
{
    auto executor = co_await net::this_coro::executor;
    if (!x.endpoint.secure) {
        beast::tcp_stream stream(executor);
        if (auto ec = co_await connectTcp(stream, x.endpoint, x.limits.connect))
            co_return ec;
        co_return co_await exchangeOn(stream, x);
    }
    beast::ssl_stream<beast::tcp_stream> stream(executor, session->trustedTls());
    if (auto ec = co_await connectTcp(beast::get_lowest_layer(stream), x.endpoint, x.limits.connect))
        co_return ec;
    // The handshake gets the full connect limit again: with 5 s, TCP and TLS may take up to 5 s
    // each.
    if (auto ec = co_await handshakeTls(stream, x.endpoint, x.limits.connect))
        co_return ec;
    co_return co_await exchangeOn(stream, x);
}

// Handshake failures that come after a response arrived: the server answered, but not with an
// acceptable upgrade.
bool isUpgradeRefusal(const beast::error_code& ec)
{
    // Compares categories, not values, so any WebSocket protocol error counts, while socket, TLS
    // and time-out errors belong to other categories and do not.
    return ec.category() == beast::error_code(websocket::error::upgrade_declined).category();
}

}  // namespace
}  // namespace detail

namespace beast = detail::beast;
namespace net = detail::net;

// Copies what it needs from the connection, so the Connection may be destroyed before the request.
Request::Request(const Connection& connection, std::string method, std::string path, bool secure)
    : session_(connection.session_)
    , host_(connection.host_)
    , port_(connection.port_)
    , method_(std::move(method))
    , path_(std::move(path))
    , secure_(secure)
{
}

Request::~Request() = default;

std::unique_ptr<Request> Request::open(const Connection& connection, std::string method, std::string path, bool secure,
                                       std::error_code& ec)
{
    if (!detail::isToken(method)) {
        ec = Error::invalidMethod;
        return nullptr;
    }
    if (!detail::isPath(path)) {
        ec = Error::invalidPath;
        return nullptr;
    }
    ec.clear();
    return std::unique_ptr<Request>(new Request(connection, std::move(method), std::move(path), secure));
}

// A rejected header leaves the list as it was. Repeated names are kept as separate entries.
bool Request::addHeader(std::string_view name, std::string_view value, std::error_code& ec)
{
    if (!detail::isToken(name) || !detail::isHeaderValue(value)) {
        ec = Error::invalidHeader;
        return false;
    }
    headers_.emplace_back(name, value);
    ec.clear();
    return true;
}

void Request::setWebSocketUpgrade()
{
    upgrade_ = true;
}

bool Request::send(std::string_view body, std::error_code& ec)
{
    // Results of an earlier send go first, so that after a failure the status is 0 and no old
    // upgrade can be picked up.
    status_ = 0;
    body_.clear();
    upgradeError_.clear();
    upgraded_.reset();
    const detail::Endpoint endpoint{host_, port_, secure_};
    try {
        // The handshake builds its own request from path and headers; method_ and body play no
        // part on this route.
        if (upgrade_) {
            auto core = std::make_shared<detail::WsCore>(session_, secure_);
            detail::websocket::response_type response;
            const beast::error_code hec = core->handshake(endpoint, path_, headers_, response);
            // A refusal is still an answer: for a 403, send() returns true with status 403, and
            // the reason waits in upgradeError_. A failed connect or a time-out ends here with
            // false.
            if (hec && !detail::isUpgradeRefusal(hec)) {
                ec = hec;
                return false;
            }
            if (response.result_int() < 100) {
                ec = beast::error_code(beast::http::error::bad_status);
                return false;
            }
            status_ = response.result_int();
            body_ = std::move(response.body());
            // Exactly one of the two is set, which completeUpgrade() relies on to tell a refusal
            // from a socket ready for use. A refused core is dropped on return, which closes its
            // connection.
            if (hec)
                upgradeError_ = hec;
            else
                upgraded_ = std::move(core);
            ec.clear();
            return true;
        }

        detail::Exchange x;
        x.endpoint = endpoint;
        // A copy taken now; a later setTimeouts() does not affect this exchange.
        x.limits = session_->currentTimeouts();
        x.bodyLimit = bodyLimit_;
        x.request.method_string(beast::string_view(method_.data(), method_.size()));
        x.request.target(beast::string_view(path_.data(), path_.size()));
        x.request.version(11);
        x.request.set(beast::http::field::host, detail::hostHeader(endpoint));
        x.request.set(beast::http::field::user_agent, session_->userAgent);
        // insert, unlike set, keeps fields of the same name side by side.
        for (const auto& [name, value] : headers_)
            x.request.insert(name, value);
        x.request.body().assign(body.data(), body.size());

        net::io_context ioc;
        auto done = net::co_spawn(ioc, detail::runExchange(session_, x), net::use_future);
        // Runs the coroutine on this thread and returns when no work is left, so the future is
        // ready below and x has outlived its user.
        ioc.run();
        // Rethrows whatever the coroutine threw, which the handlers below turn into ec.
        const beast::error_code xec = done.get();
        if (xec == beast::http::error::body_limit) {
            ec = Error::bodyTooLarge;
            return false;
        }
        if (xec) {
            ec = xec;
            return false;
        }
        status_ = x.status;
        body_ = std::move(x.body);
        ec.clear();
        return true;
    } catch (const std::system_error& e) {
        // The two system_error handlers must precede std::exception, their common base, or the
        // specific code would be lost.
        ec = e.code();
    } catch (const boost::system::system_error& e) {
        ec = e.code();
    } catch (const std::exception&) {
        ec = std::make_error_code(std::errc::io_error);
    }
    return false;
}

}  // namespace kv::http
