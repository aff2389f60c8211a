// The copy-data messages between a viewer and the shell that started it: the envelope's tag, the
// two text forms a viewer sends, and what a viewer makes of a block it receives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvcast {

inline constexpr std::uint64_t kCastCopyDataTag = 0x4B565043;

// {"cmd":<name>,"sbid":<device id>}, compact, no terminator.
std::string shellCommandText(std::string_view name, std::string_view sbid);

// {"cmd":"ctrl","sync":1,"action":<action>,"sbid":<device id>[,<extra>]}: extra is already escaped
// key-value text ("\"text\":\"...\"") or empty.
std::string shellCtrlText(std::string_view action, std::string_view sbid, std::string_view extra);

struct ShellBlock {
    enum class Kind { Ignored, PeerTouch, RelayState };
    Kind kind = Kind::Ignored;
    // PeerTouch: relative coordinates 0..10000 and 0 down, 1 move, 2 up.
    int qx = 0;
    int qy = 0;
    int touchKind = 1;
    // RelayState: the room (either may be empty) and on (a missing or non-numeric "on" counts as on).
    std::string relayUrl;
    std::string relayId;
    bool on = true;
};

// A block of fewer than 4 bytes or with another tag is ignored; trailing zero bytes and line feeds
// are dropped. Anything that is not a "peer_touch" reads as a relay state.
ShellBlock readShellBlock(std::uint64_t tag, std::string_view bytes);

}  // namespace kvcast
