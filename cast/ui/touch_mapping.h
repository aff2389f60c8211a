// Arithmetic of touch input: where a mouse point on the video child lands on the device, the
// short vertical swipe a wheel notch becomes, and the relative form in which touches travel
// between the cast windows of a group. No window calls, so every number can be checked in a table.
#pragma once

#include "platform/win/win.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvcast {

// A client point of the video child (packed as two signed 16-bit halves) in the device's touch
// space. clientWidth x clientHeight is the video child's client size (0 or less counts as 1),
// spaceWidth x spaceHeight the touch space (below 2 counts as 1). In landscape the picture is
// turned a quarter clockwise, so the child's left edge is the device's top. The result is clamped
// to the touch space, also for points beyond the child while the mouse is captured.
kv::win::Point mapToTouchSpace(int clientWidth, int clientHeight, int spaceWidth, int spaceHeight, bool landscape,
                               kv::win::LPARAM packedPoint);

// A wheel notch as a single-finger drag at x from fromY to toY.
struct WheelSwipe {
    int x = 0;
    int fromY = 0;
    int toY = 0;
    std::int16_t delta = 0;
    friend bool operator==(const WheelSwipe&, const WheelSwipe&) = default;
};

// The swipe for a wheel delta at (x, y0) in a touch space spaceHeight high: 8 % of the height
// per notch (at least 36, at most a third of the height), downwards for a positive delta. None
// when the finger would not move (a zero delta, or y0 already at the edge it would go to).
std::optional<WheelSwipe> planWheelSwipe(int delta, int x, int y0, int spaceHeight);

// Touch kinds of the peer messages (wParam of WM_CAST_PEER_TOUCH, "kind" of "peer_touch").
constexpr int kPeerTouchDown = 0;
constexpr int kPeerTouchMove = 1;
constexpr int kPeerTouchUp = 2;

// "down", "move" or "up" for an action "touch/down", "touch/move" or "touch/up".
std::string_view touchType(std::string_view action);
// 0 for "down", 2 for "up", 1 for anything else.
int peerTouchKind(std::string_view type);
// "touch/down" for kind 0, "touch/up" for kind 2, "touch/move" otherwise.
std::string_view peerTouchAction(int kind);

// x / width and y / height in touch space (a side below 2 counts as 1).
double relativeTouch(int value, int side);

// relY x 10000 in the high 16 bits, relX x 10000 in the low 16 bits, each truncated and clamped to
// 0..10000.
std::uint32_t packPeerTouch(double relX, double relY);

// The same packing from the integer "qx" and "qy" of a copy-data "peer_touch" (0..10000 each):
// values out of range are clamped first, so that neither half can spill into the other.
std::uint32_t packCopyDataTouch(int qx, int qy);

// The device point of a packed relative touch, rounded to the nearest and clamped to the touch space.
kv::win::Point peerTouchPoint(std::uint32_t packed, int spaceWidth, int spaceHeight);

}  // namespace kvcast
