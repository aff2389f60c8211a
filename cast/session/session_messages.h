// The JSON text messages of the media, control and relay sessions: compact, members in a fixed
// order. Every value is escaped, so a token or an action can never change a message's shape.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvcast {

// {"action":"websocket/connect","body":{"token":...}}: first message on media and control.
std::string authMessage(std::string_view mediaToken);

// {"action":"screen/stream","body":{"w","h","bps","fps","gop"}}: media only.
std::string streamRequest(int width, int height, std::uint32_t bps, int fps, int gop);

// {"action":"touch/down|move|up","body":{"x","y","finger":0}}: control, then media.
std::string touchMessage(std::string_view action, int x, int y);

// {"action":"group/touch","body":{"type":"down|move|up","relX","relY","finger":0}}, five decimals: relay.
std::string groupTouchMessage(std::string_view type, double relX, double relY);

// The device's touch space from a text message of either session: integer "w" and "h", both above 1
// and at most kMaxTouchSide (larger is no screen, and would overflow the touch arithmetic).
constexpr int kMaxTouchSide = 32768;
bool reportedTouchSpace(std::string_view text, int& width, int& height);

}  // namespace kvcast
