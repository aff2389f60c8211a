/*
 * Builds form and JSON requests and runs them over one HTTP session shared by the whole process.
 * Both public request functions prepare a header list and hand it to request(), which opens the
 * request through openHttpRequest, adds the headers, sends, and copies status and body into the
 * reply. openHttpRequest is also usable alone, by callers that need the opened request itself. The
 * session pointer is the state shared between calls, and it is touched only under sessionMutex.
 */
#include "cast/net/http_client.h"

#include "cast/net/parsed_url.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kvcast {

namespace {

// Guards sharedSession, so two threads making the first request cannot both open a session.
std::mutex sessionMutex;
std::shared_ptr<kv::http::Session> sharedSession;

using HeaderList = std::vector<std::pair<std::string_view, std::string>>;

bool request(std::string_view method, std::string_view url, std::string_view body, const HeaderList& headers,
             HttpReply& reply, std::string& error)
{
    // Cleared before anything can fail, so a failed call leaves status 0 and an empty body instead
    // of an earlier reply.
    reply = {};
    OpenedRequest opened;
    if (!openHttpRequest(method, url, opened, error))
        return false;
    const auto& req = opened.request;
    std::error_code ec;
    for (const auto& [name, value] : headers) {
        if (!req->addHeader(name, value, ec)) {  // a token holding CR or LF
            error = "WinHttpAddRequestHeaders failed";
            return false;
        }
    }
    if (!req->send(body, ec)) {
        error = "http send/recv failed";
        return false;
    }
    reply.status = req->status();
    reply.body = req->body();
    return true;
}

}  // namespace

std::shared_ptr<kv::http::Session> httpSession()
{
    std::lock_guard lock(sessionMutex);
    // A failed open leaves the pointer null, so the next call tries again.
    if (!sharedSession) {
        std::error_code ec;
        sharedSession = kv::http::Session::open("kv-pc-cast/0.1", ec);
    }
    return sharedSession;
}

void closeHttpSession()
{
    std::lock_guard lock(sessionMutex);
    // Drops only this reference; a later httpSession() opens a new session.
    sharedSession.reset();
}

bool openHttpRequest(std::string_view method, std::string_view url, OpenedRequest& opened, std::string& error)
{
    opened = {};
    ParsedUrl target;
    if (!parseUrl(url, target, error))
        return false;
    // This reference keeps the session alive under the connection and request even if
    // closeHttpSession() runs meanwhile.
    opened.session = httpSession();
    if (!opened.session) {
        error = "WinHttpOpen failed";
        return false;
    }
    std::error_code ec;
    // parseUrl only lets ports from 1 to 65535 through, so the narrowing cast loses nothing.
    opened.connection =
        kv::http::Connection::open(*opened.session, target.host, static_cast<std::uint16_t>(target.port), ec);
    if (!opened.connection) {
        error = "WinHttpConnect failed";
        return false;
    }
    opened.request = kv::http::Request::open(*opened.connection, std::string(method), target.path, target.secure, ec);
    if (!opened.request) {
        error = "WinHttpOpenRequest failed";
        return false;
    }
    return true;
}

bool httpFormRequest(std::string_view method, std::string_view url, std::string_view body, std::string_view token,
                     HttpReply& reply, std::string& error)
{
    HeaderList headers{{"Content-Type", "application/x-www-form-urlencoded"}};
    if (!token.empty()) {
        headers.emplace_back("Authorization", "Bearer " + std::string(token));
        headers.emplace_back("token", std::string(token));
    }
    return request(method, url, body, headers, reply, error);
}

bool httpJsonRequest(std::string_view method, std::string_view url, std::string_view body, std::string_view token,
                     HttpReply& reply, std::string& error)
{
    HeaderList headers{{"Content-Type", "application/json"}};
    if (!token.empty())
        headers.emplace_back("Authorization", "Bearer " + std::string(token));
    return request(method, url, body, headers, reply, error);
}

}  // namespace kvcast
