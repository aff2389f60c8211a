#include "cast/net/parsed_url.h"

#include <array>

namespace kvcast {

namespace {

struct Scheme {
    std::string_view prefix;
    bool secure;
    int port;
};

// Each prefix includes "://", so none is the beginning of another and the order does not matter.
constexpr std::array kSchemes{
    Scheme{"https://", true, 443},
    Scheme{"http://", false, 80},
    Scheme{"wss://", true, 443},
    Scheme{"ws://", false, 80},
};

bool parsePort(std::string_view digits, int& port)
{
    // Five digits keep value at 99999 or less, so it cannot overflow before the range test.
    // Leading zeros count: 00080 is port 80, 000080 is refused.
    if (digits.empty() || digits.size() > 5)
        return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

}  // namespace

bool parseUrl(std::string_view url, ParsedUrl& out, std::string& error)
{
    const Scheme* scheme = nullptr;
    for (const Scheme& s : kSchemes) {
        if (url.starts_with(s.prefix)) {
            scheme = &s;
            break;
        }
    }
    if (!scheme) {
        error = "url must be http(s)/ws(s)";
        return false;
    }
    // Filled on the side, so a failure leaves out untouched.
    ParsedUrl parsed;
    parsed.secure = scheme->secure;
    parsed.port = scheme->port;

    const std::string_view rest = url.substr(scheme->prefix.size());
    const std::size_t slash = rest.find('/');
    const std::size_t query = rest.find('?');
    std::string_view hostPart;
    if (slash != std::string_view::npos) {
        hostPart = rest.substr(0, slash);
        parsed.path = std::string(rest.substr(slash));
    } else if (query != std::string_view::npos) {
        hostPart = rest.substr(0, query);
        parsed.path = "/" + std::string(rest.substr(query));
    } else {
        hostPart = rest;
    }

    const std::size_t colon = hostPart.rfind(':');
    if (colon != std::string_view::npos && hostPart.find(']') == std::string_view::npos) {
        if (!parsePort(hostPart.substr(colon + 1), parsed.port)) {
            error = "bad port in url";
            return false;
        }
        hostPart = hostPart.substr(0, colon);
    }
    parsed.host = std::string(hostPart);
    out = std::move(parsed);
    return true;
}

}  // namespace kvcast
