// Mouse on the video child as single-finger touches on the device: a left press, drag and release
// become touch down, move and up; the wheel becomes a short vertical swipe on a thread of its own.
// Every touch goes to the control session, then the media session; while group sync is on it is
// also repeated, in relative coordinates, to the peer windows and to the relay room. Touches that
// come from a peer are replayed on this device only.
//
// Threads: the mouse handlers run on the UI thread; sendTouch also runs on the wheel swipe thread,
// so the hooks are called from both. Drag moves are rate-limited to one per 16 ms; surplus moves
// are dropped, never queued, so a fast drag builds no backlog on the sockets.
#pragma once

#include "platform/win/win.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kvcast {

// Viewer to viewer: a touch of a window in group sync to replay here. wParam: kind (0 down,
// 1 move, 2 up); lParam: relY x 10000 << 16 | relX x 10000.
constexpr kv::win::UINT WM_CAST_PEER_TOUCH = kv::win::WM_APP + 0x0B;

struct TouchHooks {
    // One text message on that session, under its lock; false when it is not connected (the touch
    // then simply skips it). Any thread. Empty: never connected.
    std::function<bool(std::string_view text)> sendControl;
    std::function<bool(std::string_view text)> sendMedia;
    std::function<bool(std::string_view text)> sendRelay;
    // Whether group sync is on. Any thread. Empty: off.
    std::function<bool()> groupSync;
    // The peer windows a local touch is repeated to: under the peer-list lock, windows that no
    // longer exist are dropped from the list and the live ones copied. Empty once the main window
    // is gone. Any thread. Empty function: no peers.
    std::function<std::vector<kv::win::Hwnd>()> livePeers;
    // Microseconds of a monotonic clock, for the move throttle. Empty: the steady clock.
    std::function<std::int64_t()> nowMicros;
};

class TouchInput {
public:
    // running: the process-wide flag; a wheel swipe skips its remaining steps once it is cleared.
    explicit TouchInput(const std::atomic<bool>& running, TouchHooks hooks = {});
    ~TouchInput();
    TouchInput(const TouchInput&) = delete;
    TouchInput& operator=(const TouchInput&) = delete;

    // Once, on the UI thread, before the first mouse message or peer touch.
    void setHooks(TouchHooks hooks);

    // The video child's mouse messages (UI thread). Points are the child's client points, packed as
    // the messages carry them; the wheel's is a screen point. Down captures the mouse, up releases it.
    void buttonDown(kv::win::Hwnd video, kv::win::LPARAM point);
    void mouseMove(kv::win::Hwnd video, kv::win::WPARAM keys, kv::win::LPARAM point);
    void buttonUp(kv::win::Hwnd video, kv::win::LPARAM point);
    void wheel(kv::win::Hwnd video, kv::win::WPARAM keysAndDelta, kv::win::LPARAM screenPoint);
    // WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP and WM_MOUSEWHEEL to the handlers above; false for
    // every other message.
    bool handleMouseMessage(kv::win::Hwnd video, kv::win::UINT message, kv::win::WPARAM wParam, kv::win::LPARAM lParam);

    // One touch in touch space ("touch/down", "touch/move" or "touch/up") on control, then media,
    // and with group sync on (and no replay running) to the peers and the relay room. UI thread or
    // the wheel swipe thread.
    void sendTouch(std::string_view action, int x, int y);

    // A peer's touch (kind 0 down, 1 move, 2 up; packed relY x 10000 << 16 | relX x 10000) on the
    // control session only; not repeated. Ignored while another replay runs. For WM_CAST_PEER_TOUCH
    // and the copy-data "peer_touch".
    void replayPeerTouch(int kind, std::uint32_t packed);

    // WM_CAST_PEER_TOUCH to every live peer window; nothing while a replay runs.
    void postPeerTouch(std::string_view type, double relX, double relY);

    // A finger is down from a press in the video area.
    bool fingerDown() const;
    // Clears the finger and says whether one was down: the session stop lifts it on control.
    bool takeFingerDown();
    // A wheel swipe is in flight.
    bool wheelSwipeBusy() const;

    struct Core;

private:
    std::shared_ptr<Core> core_;  // shared with a wheel swipe in flight
};

// The video child's client point in the device's touch space, by its client size, the window's
// orientation and the current touch space. UI thread.
kv::win::Point mapToTouchSpace(kv::win::Hwnd video, kv::win::LPARAM point);

// The viewer's one touch input, over the process-wide running flag; its hooks are set by the
// start-up. The video child's window procedure hands it its mouse messages.
TouchInput& castTouchInput();

}  // namespace kvcast
