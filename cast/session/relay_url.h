// The relay room's address as the viewer connects to it, and its one loopback retry.
#pragma once

#include <string>
#include <string_view>

namespace kvcast {

// relayUrl + ("?" or "&") + "id=" + relayId; empty unless both are given.
std::string relayUrlWithId(std::string_view relayUrl, std::string_view relayId);

// The same URL on 127.0.0.1 (port, path and query kept), for a relay that names this machine by an
// address it cannot reach. The scheme is kept: a wss relay is never retried in the clear. A URL on
// 127.0.0.1 or localhost, or one without "://", comes back unchanged.
std::string loopbackRelayUrl(std::string_view url);

}  // namespace kvcast
