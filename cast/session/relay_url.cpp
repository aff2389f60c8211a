/*
 * Builds relay URLs by cutting and joining text; the parts that are kept are not parsed or
 * checked.
 */
#include "cast/session/relay_url.h"

namespace kvcast {

std::string relayUrlWithId(std::string_view relayUrl, std::string_view relayId)
{
    if (relayUrl.empty() || relayId.empty())
        return {};
    std::string url(relayUrl);
    // A URL that already has a query is extended with '&', since a second '?' would not start a
    // new one.
    url += relayUrl.find('?') == std::string_view::npos ? "?" : "&";
    url += "id=";
    url += relayId;
    return url;
}

std::string loopbackRelayUrl(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    const std::size_t hostStart = scheme + 3;
    std::size_t hostEnd = url.find_first_of(":/?", hostStart);
    if (hostEnd == std::string_view::npos)
        hostEnd = url.size();
    const std::string_view host = url.substr(hostStart, hostEnd - hostStart);
    if (host == "127.0.0.1" || host == "localhost")
        return std::string(url);
    std::string out(url.substr(0, hostStart));
    out += "127.0.0.1";
    out += url.substr(hostEnd);
    return out;
}

}  // namespace kvcast
