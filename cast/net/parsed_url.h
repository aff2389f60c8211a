// Absolute URLs as the viewer's HTTP and WebSocket clients take them apart.
#pragma once

#include <string>
#include <string_view>

namespace kvcast {

struct ParsedUrl {
    bool secure = false;
    std::string host;  // UTF-8; a bracketed IPv6 literal keeps its brackets
    int port = 0;
    std::string path = "/";  // path and query
};

// Accepts "http://", "https://", "ws://" and "wss://" (case-sensitive). A port must be a decimal
// number from 1 to 65535; a host part holding ']' is never split at a colon.
bool parseUrl(std::string_view url, ParsedUrl& out, std::string& error);

}  // namespace kvcast
