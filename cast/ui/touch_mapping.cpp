/*
 * Stateless conversions for touch input, in three groups. A mouse point is scaled from the child's
 * client size to touch space, and a wheel delta is planned as a vertical drag inside that space. A
 * touch meant for peers is divided by the touch space, packed into one 32-bit word, and unpacked
 * against the receiver's own touch space, so the two devices may differ in resolution.
 */
#include "cast/ui/touch_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kvcast {

namespace win = kv::win;

namespace {

// The result is 1 for a side under the limit, not the limit itself: with below = 2, sides 0 and 1
// give 1 and 2 stays 2. Callers divide by it, so it must not be zero.
int atLeastOne(int side, int below)
{
    return side < below ? 1 : side;
}

// Truncated toward zero, then into 0..side - 1. Done in double so that no product overflows.
int toSpace(double value, int side)
{
    // Needs side >= 1, otherwise the clamp's upper bound would lie under its lower one; callers
    // pass sides through atLeastOne first.
    const double limit = side - 1;
    return int(std::clamp(std::trunc(value), 0.0, limit));
}

}  // namespace

win::Point mapToTouchSpace(int clientWidth, int clientHeight, int spaceWidth, int spaceHeight, bool landscape,
                           win::LPARAM packedPoint)
{
    const double cw = atLeastOne(clientWidth, 1);
    const double ch = atLeastOne(clientHeight, 1);
    const int sw = atLeastOne(spaceWidth, 2);
    const int sh = atLeastOne(spaceHeight, 2);
    const double x = win::xFromLParam(packedPoint);
    const double y = win::yFromLParam(packedPoint);
    // Client 800x400, touch space 400x800, point (200, 100): x = (400 - 100) * 400 / 400 = 300, y
    // = 200 * 800 / 800 = 200. At y = 0 the first term equals sw and is clamped to sw - 1.
    if (landscape)
        return {toSpace((ch - y) * sw / ch, sw), toSpace(x * sh / cw, sh)};
    return {toSpace(x * sw / cw, sw), toSpace(y * sh / ch, sh)};
}

std::optional<WheelSwipe> planWheelSwipe(int delta, int x, int y0, int spaceHeight)
{
    if (delta == 0)
        return std::nullopt;
    const int s = std::max(spaceHeight, 1);
    const int dir = delta > 0 ? 1 : -1;
    // Division truncates, so 300 is 2 steps and 60 is 0, which then counts as one step in its
    // direction.
    int steps = delta / 120;
    if (steps == 0)
        steps = dir;
    // In double, and in range before it becomes an int again: any touch space and delta stay defined.
    const double length = std::max(std::abs(steps) * (s * 0.08), 36.0);
    // Height 1920: one notch is 153.6, cut to 153; five are 768, held to 640. The cap is applied
    // last, so it also beats the minimum of 36 in spaces under 108 high.
    const int distance = int(std::min(length, double(s / 3)));
    const int y1 =
        int(std::clamp(std::int64_t(y0) + dir * std::int64_t(distance), std::int64_t(0), std::int64_t(s) - 1));
    if (y1 == y0)
        return std::nullopt;
    return WheelSwipe{x, y0, y1, std::int16_t(delta)};
}

std::string_view touchType(std::string_view action)
{
    if (action == "touch/down")
        return "down";
    if (action == "touch/up")
        return "up";
    return "move";
}

int peerTouchKind(std::string_view type)
{
    if (type == "down")
        return kPeerTouchDown;
    if (type == "up")
        return kPeerTouchUp;
    return kPeerTouchMove;
}

std::string_view peerTouchAction(int kind)
{
    if (kind == kPeerTouchDown)
        return "touch/down";
    if (kind == kPeerTouchUp)
        return "touch/up";
    return "touch/move";
}

double relativeTouch(int value, int side)
{
    return double(value) / atLeastOne(side, 2);
}

std::uint32_t packPeerTouch(double relX, double relY)
{
    // Relative (0.5, 0.25) becomes 2500 << 16 | 5000.
    const auto scaled = [](double rel) { return std::uint32_t(std::clamp(std::trunc(rel * 10000), 0.0, 10000.0)); };
    return scaled(relY) << 16 | scaled(relX);
}

std::uint32_t packCopyDataTouch(int qx, int qy)
{
    return std::uint32_t(std::clamp(qy, 0, 10000)) << 16 | std::uint32_t(std::clamp(qx, 0, 10000));
}

win::Point peerTouchPoint(std::uint32_t packed, int spaceWidth, int spaceHeight)
{
    const int sw = atLeastOne(spaceWidth, 2);
    const int sh = atLeastOne(spaceHeight, 2);
    const double qx = packed & 0xFFFF;
    const double qy = packed >> 16;
    // The added 0.5 turns toSpace's truncation into rounding. With a width of 1080, 5000 gives
    // 540.5 and so 540; 10000 gives 1080.5, clamped to 1079.
    return {toSpace(sw * (qx / 10000) + 0.5, sw), toSpace(sh * (qy / 10000) + 0.5, sh)};
}

}  // namespace kvcast
