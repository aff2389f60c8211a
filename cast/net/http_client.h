// The viewer's HTTP requests to the backend, over one process-wide session.
#pragma once

#include "platform/http/http.h"

#include <memory>
#include <string>
#include <string_view>

namespace kvcast {

struct HttpReply {
    int status = 0;  // 0 when the request did not complete
    std::string body;  // the whole body, UTF-8 by convention
};

// Form request for API calls: "Content-Type: application/x-www-form-urlencoded" and, with a
// token, "Authorization: Bearer <token>" and "token: <token>". True when a whole response
// arrived, whatever its status; a body cut short is a failure ("http send/recv failed").
bool httpFormRequest(std::string_view method, std::string_view url, std::string_view body, std::string_view token,
                     HttpReply& reply, std::string& error);

// The same with "Content-Type: application/json" and, with a token, only the Authorization header.
bool httpJsonRequest(std::string_view method, std::string_view url, std::string_view body, std::string_view token,
                     HttpReply& reply, std::string& error);

// The shared session (user agent "kv-pc-cast/0.1"), opened on first use; null when it cannot
// be opened.
std::shared_ptr<kv::http::Session> httpSession();

// Forgets the shared session; requests still running keep what they need.
void closeHttpSession();

// A request opened over the shared session and not yet sent, with the session and connection it
// stands on (members end in reverse order: the request first).
struct OpenedRequest {
    std::shared_ptr<kv::http::Session> session;
    std::unique_ptr<kv::http::Connection> connection;
    std::unique_ptr<kv::http::Request> request;
};

// Parses url and opens method on it; false with error: the URL's fault, "WinHttpOpen failed",
// "WinHttpConnect failed" or "WinHttpOpenRequest failed".
bool openHttpRequest(std::string_view method, std::string_view url, OpenedRequest& opened, std::string& error);

}  // namespace kvcast
