// What the viewer's own device requests share: the base URL, the path by role, the device-id form
// fields and the log lines of their answers.
#pragma once

#include "cast/net/http_client.h"
#include "cast/session/cast_config.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kvcast {

// The result of a request whose outcome the user is told: ok, or the text of the box to show. On
// success text may carry what was made (the screenshot's path).
struct ActionOutcome {
    bool ok = false;
    std::string text;
};

// The API base without its trailing '/' and '\'.
std::string actionBase(const CastConfig& config);

// userPath for the role "user", staffPath for every other role.
std::string_view rolePath(const CastConfig& config, std::string_view userPath, std::string_view staffPath);

// "name=<id>&name=<id>..." for the device-id fields, the id percent-encoded so that it cannot add
// fields.
std::string deviceFields(std::string_view sbid, std::initializer_list<std::string_view> names);

// A form POST to base + path with the session token.
bool postAction(const CastConfig& config, std::string_view path, std::string_view body, HttpReply& reply,
                std::string& error);

// "<name> failed: <error>\n" or "<name> http <status> <first bodyCut bytes>\n".
void logActionReply(std::string_view name, bool sent, const HttpReply& reply, const std::string& error,
                    std::size_t bodyCut);

}  // namespace kvcast
