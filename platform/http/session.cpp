// Session (trust store, time-outs), Connection, and the layer's own error codes.
#include "platform/http/detail.h"

#include <cstdlib>

namespace kv::http {

namespace {

// Holds the state that requests share: TLS trust, time-outs and user agent, in a SessionCore owned
// jointly by the Session and the connections opened from it. Session::open() sets up certificate
// checking and any extra certificates, while the system's trust store is loaded only when a TLS
// stream first asks for the context. Connection::open() merely checks and stores host and port; no
// network traffic happens until a request is sent. Failures are reported through an error_code,
// with this category giving text to the layer's own codes.
class Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "kv.http"; }
    std::string message(int value) const override
    {
        switch (static_cast<Error>(value)) {
        case Error::invalidHost:
            return "invalid host or port";
        case Error::invalidMethod:
            return "invalid request method";
        case Error::invalidPath:
            return "invalid request path";
        case Error::invalidHeader:
            return "invalid request header";
        case Error::notUpgraded:
            return "no accepted WebSocket upgrade";
        case Error::notConnected:
            return "WebSocket not connected";
        case Error::invalidBufferType:
            return "invalid WebSocket buffer";
        case Error::extraCaFile:
            return "KV_HTTP_EXTRA_CA holds no usable certificate";
        case Error::bodyTooLarge:
            return "response body over the limit";
        case Error::messageTooBig:
            return "WebSocket message over the limit";
        }
        // Reached for a number that matches no enumerator, since an error_code can carry any int.
        return "unknown error";
    }
};

}  // namespace

const std::error_category& errorCategory()
{
    // Categories are compared by address, so there must be one instance; a function-local static
    // is also initialized safely when threads race to the first call.
    static const Category category;
    return category;
}

// Found by argument-dependent lookup, this is what lets code write ec = Error::invalidPath.
std::error_code make_error_code(Error e)
{
    return {static_cast<int>(e), errorCategory()};
}

Session::Session(std::shared_ptr<detail::SessionCore> core)
    : core_(std::move(core))
{
}

Session::~Session() = default;

std::unique_ptr<Session> Session::open(std::string userAgent, std::error_code& ec)
{
    try {
        auto core = std::make_shared<detail::SessionCore>(std::move(userAgent));
        boost::system::error_code bec;
        // Without this a client handshake would go through even if the certificate's chain failed
        // verification.
        core->tls.set_verify_mode(detail::net::ssl::verify_peer, bec);
        if (bec) {
            ec = bec;
            return nullptr;
        }
        std::unique_ptr<Session> session(new Session(std::move(core)));
        // Unset and empty both mean no extra certificates. If a file is named but cannot be
        // loaded, the session is not opened at all.
        if (const char* extra = std::getenv("KV_HTTP_EXTRA_CA"); extra && *extra) {
            if (!session->addTrustedCertificates(extra, ec)) {
                ec = Error::extraCaFile;
                return nullptr;
            }
        }
        ec.clear();
        return session;
    } catch (const boost::system::system_error& e) {
        ec = e.code();
    } catch (const std::bad_alloc&) {
        ec = std::make_error_code(std::errc::not_enough_memory);
    }
    return nullptr;
}

// Adds to the context's store without replacing what is there, so it combines with the system
// certificates in either order.
bool Session::addTrustedCertificates(const std::string& pemFile, std::error_code& ec)
{
    boost::system::error_code bec;
    core_->tls.load_verify_file(pemFile, bec);
    ec = bec;
    return !bec;
}

void Session::setTimeouts(const Timeouts& timeouts)
{
    // Pairs with the locked read in currentTimeouts(), so that a reader never sees a half-written
    // set of limits.
    std::lock_guard lock(core_->mutex);
    core_->timeouts = timeouts;
}

Timeouts Session::timeouts() const
{
    return core_->currentTimeouts();
}

std::string Session::userAgent() const
{
    return core_->userAgent;
}

namespace detail {

net::ssl::context& SessionCore::trustedTls()
{
    // Threads that arrive during the first load wait for it, so none gets the context before the
    // attempt is over.
    std::call_once(m_systemTrustLoaded, [this] {
        boost::system::error_code ignored;
        tls.set_default_verify_paths(ignored);
    });
    return tls;
}

}  // namespace detail

Connection::Connection(std::shared_ptr<detail::SessionCore> session, std::string host, std::uint16_t port)
    : session_(std::move(session))
    , host_(std::move(host))
    , port_(port)
{
}

Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::open(const Session& session, std::string host, std::uint16_t port,
                                             std::error_code& ec)
{
    // "[]" counts as empty too, since the brackets are stripped before the test.
    if (detail::bareHost(host).empty() || port == 0) {
        ec = Error::invalidHost;
        return nullptr;
    }
    for (unsigned char c : host) {
        // These characters would end or split the host part of a URL, or break the Host header;
        // "a.example/x" is refused, for example.
        if (c <= ' ' || c == 0x7f || c == '/' || c == '?' || c == '#' || c == '@') {
            ec = Error::invalidHost;
            return nullptr;
        }
    }
    ec.clear();
    // The host keeps any IPv6 brackets: hostHeader() needs them, and bareHost() strips them for
    // resolving and certificate checks.
    return std::unique_ptr<Connection>(new Connection(session.core_, std::move(host), port));
}

}  // namespace kv::http
