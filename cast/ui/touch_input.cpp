/*
 * Turns mouse input on the video window into touch messages for the device and, while group sync
 * is on, for its peers. Buttons, moves and wheel swipes are mapped to touch space and meet in
 * Core::sendTouch, which writes to the control and media hooks, then passes relative coordinates
 * to the peer windows and the relay. A touch received from a peer takes a separate path through
 * replayPeerTouch, straight to the control hook, so it is not forwarded again. The state lives in
 * a shared Core because wheel swipes run on detached threads.
 */
#include "cast/ui/touch_input.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/session_messages.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/touch_mapping.h"
#include "platform/sys/thread_name.h"

#include <chrono>
#include <string>
#include <thread>

namespace kvcast {

namespace win = kv::win;

namespace {

// Drag moves closer together than this are dropped.
constexpr std::int64_t kMoveIntervalMicros = 16000;
// The pause between the steps of a wheel swipe, long enough for the device to see a drag.
constexpr auto kSwipeStep = std::chrono::milliseconds(18);

// An unset hook counts as not sent.
bool sendOn(const std::function<bool(std::string_view)>& send, std::string_view text)
{
    return send && send(text);
}

}  // namespace

// Owned jointly by the TouchInput and a running wheel thread, so a swipe in progress keeps its
// hooks and flags even if the TouchInput is destroyed.
struct TouchInput::Core {
    Core(const std::atomic<bool>& r, TouchHooks h)
        : running(r)
        , hooks(std::move(h))
    {
    }

    // Held by reference, so the flag must outlive the wheel threads as well as the TouchInput.
    const std::atomic<bool>& running;
    TouchHooks hooks;

    // Set by a button press, cleared by the release or by takeFingerDown; moves need it set and
    // wheel swipes need it clear.
    std::atomic<bool> touchActive{false};
    bool moveSent = false;  // UI thread, with lastMoveMicros
    std::int64_t lastMoveMicros = 0;
    bool moveThrottleLogged = false;
    // Taken by wheel() and given back by the swipe thread at its end.
    std::atomic<bool> wheelSwipeBusy{false};
    // While set, sendTouch and postPeerTouch forward nothing, which keeps a touch from echoing
    // between peers.
    std::atomic<bool> replayingPeerTouch{false};

    std::int64_t nowMicros() const
    {
        if (hooks.nowMicros)
            return hooks.nowMicros();
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    bool groupSync() const { return hooks.groupSync && hooks.groupSync(); }

    void sendTouch(std::string_view action, int x, int y);
    void postPeerTouch(std::string_view type, double relX, double relY);
};

void TouchInput::Core::sendTouch(std::string_view action, int x, int y)
{
    const std::string text = touchMessage(action, x, y);
    // Both channels are tried, whatever the first one returns.
    sendOn(hooks.sendControl, text);
    sendOn(hooks.sendMedia, text);

    const int sw = touchSpaceWidth.load();
    const int sh = touchSpaceHeight.load();
    // Read once, so the logged state and the decision to forward agree.
    const bool sync = groupSync();
    if (action == "touch/down")
        logEvent("touch down x=%d y=%d src=%dx%d sync=%d", x, y, sw, sh, int(sync));
    if (!sync || replayingPeerTouch.load())
        return;
    const std::string_view type = touchType(action);
    // Peers may have another resolution, so positions travel relative to the touch space and the
    // receiver scales them to its own in peerTouchPoint.
    const double relX = relativeTouch(x, sw);
    const double relY = relativeTouch(y, sh);
    postPeerTouch(type, relX, relY);
    sendOn(hooks.sendRelay, groupTouchMessage(type, relX, relY));
}

void TouchInput::Core::postPeerTouch(std::string_view type, double relX, double relY)
{
    if (replayingPeerTouch.load() || !hooks.livePeers)
        return;
    const std::vector<win::Hwnd> peers = hooks.livePeers();
    const int kind = peerTouchKind(type);
    // Both coordinates are packed into 32 bits to fit the message's single LPARAM.
    const std::uint32_t packed = packPeerTouch(relX, relY);
    int posted = 0;
    // Counts the windows whose queue accepted the message, not those that have handled it.
    for (win::Hwnd peer : peers)
        posted += win::postMessage(peer, WM_CAST_PEER_TOUCH, win::WPARAM(kind), win::LPARAM(packed)) ? 1 : 0;
    if (kind == kPeerTouchDown)
        logEvent("sendRel peers=%d", posted);
}

namespace {

// On its own detached thread, holding the core: down, two moves and up, 18 ms apart. Once the
// viewer stops running the remaining steps are skipped, the up included.
void wheelSwipeMain(std::shared_ptr<TouchInput::Core> core, WheelSwipe swipe)
{
    kv::sys::nameThisThread("kv-wheel");
    const auto step = [&](std::string_view action, int y, bool pause) {
        if (!core->running.load())
            return false;
        core->sendTouch(action, swipe.x, y);
        if (pause)
            std::this_thread::sleep_for(kSwipeStep);
        return true;
    };
    // From y 800 to 400 this sends down at 800, moves at 600 and 400, and up at 400, with three
    // pauses in between. The first step that returns false ends the chain, and the log line is
    // skipped.
    if (step("touch/down", swipe.fromY, true) && step("touch/move", (swipe.fromY + swipe.toY) / 2, true)
        && step("touch/move", swipe.toY, true) && step("touch/up", swipe.toY, false))
        logEvent("wheel delta=%d y=%d->%d", int(swipe.delta), swipe.fromY, swipe.toY);
    // Also reached when the swipe is cut short; otherwise every later wheel turn would be ignored.
    core->wheelSwipeBusy.store(false);
}

}  // namespace

TouchInput::TouchInput(const std::atomic<bool>& running, TouchHooks hooks)
    : core_(std::make_shared<Core>(running, std::move(hooks)))
{
}

TouchInput::~TouchInput() = default;

void TouchInput::setHooks(TouchHooks hooks)
{
    core_->hooks = std::move(hooks);
}

void TouchInput::buttonDown(win::Hwnd video, win::LPARAM point)
{
    // Capture keeps moves and the release coming to this window when the pointer leaves it during
    // a drag.
    win::setCapture(video);
    core_->touchActive.store(true);
    const win::Point p = mapToTouchSpace(video, point);
    core_->sendTouch("touch/down", p.x, p.y);
}

void TouchInput::mouseMove(win::Hwnd video, win::WPARAM keys, win::LPARAM point)
{
    Core& c = *core_;
    // The button alone is not enough: takeFingerDown may have ended the touch while it is still
    // held.
    if (!(keys & win::MK_LBUTTON) || !c.touchActive.load())
        return;
    const std::int64_t now = c.nowMicros();
    // After a move sent at 100000, one at 110000 is dropped and one at 116000 passes. Dropped
    // moves do not advance the timestamp, so a steady stream cannot hold itself back. The first
    // move ever passes whatever the clock says.
    if (c.moveSent && now - c.lastMoveMicros < kMoveIntervalMicros)
        return;
    c.moveSent = true;
    c.lastMoveMicros = now;
    if (!c.moveThrottleLogged) {
        c.moveThrottleLogged = true;
        logEvent("move throttle qpc");
    }
    const win::Point p = mapToTouchSpace(video, point);
    c.sendTouch("touch/move", p.x, p.y);
}

void TouchInput::buttonUp(win::Hwnd video, win::LPARAM point)
{
    const win::Point p = mapToTouchSpace(video, point);
    // Carries the final position, which covers a last move lost to the throttle.
    core_->sendTouch("touch/up", p.x, p.y);
    core_->touchActive.store(false);
    // Released last, because Windows sends WM_CAPTURECHANGED during the call and by then no finger
    // counts as down.
    win::releaseCapture();
}

void TouchInput::wheel(win::Hwnd video, win::WPARAM keysAndDelta, win::LPARAM screenPoint)
{
    const int delta = win::wheelDelta(keysAndDelta);
    if (core_->touchActive.load() || delta == 0)
        return;
    // Wheel messages carry screen coordinates, unlike the button and move messages, so the point
    // is converted and packed again for the mapping.
    win::Point client{win::xFromLParam(screenPoint), win::yFromLParam(screenPoint)};
    win::screenToClient(video, client);
    const win::Point p = mapToTouchSpace(video, win::packPoint(client.x, client.y));
    const std::optional<WheelSwipe> swipe = planWheelSwipe(delta, p.x, p.y, touchSpaceHeight.load());
    // The busy flag is only taken once a swipe is planned, so a rejected plan cannot leave it set.
    // Wheel turns during a swipe are dropped, not queued.
    if (!swipe || core_->wheelSwipeBusy.exchange(true))
        return;
    std::thread(wheelSwipeMain, core_, *swipe).detach();
}

// True means the message was one of the four kinds, even if the touch itself was throttled or
// ignored.
bool TouchInput::handleMouseMessage(win::Hwnd video, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_LBUTTONDOWN:
        buttonDown(video, lParam);
        return true;
    case win::WM_MOUSEMOVE:
        mouseMove(video, wParam, lParam);
        return true;
    case win::WM_LBUTTONUP:
        buttonUp(video, lParam);
        return true;
    case win::WM_MOUSEWHEEL:
        wheel(video, wParam, lParam);
        return true;
    default:
        return false;
    }
}

void TouchInput::sendTouch(std::string_view action, int x, int y)
{
    core_->sendTouch(action, x, y);
}

void TouchInput::replayPeerTouch(int kind, std::uint32_t packed)
{
    Core& c = *core_;
    // A replay that arrives while another is under way is dropped.
    if (c.replayingPeerTouch.exchange(true))
        return;
    const win::Point p = peerTouchPoint(packed, touchSpaceWidth.load(), touchSpaceHeight.load());
    sendOn(c.hooks.sendControl, touchMessage(peerTouchAction(kind), p.x, p.y));
    c.replayingPeerTouch.store(false);
}

void TouchInput::postPeerTouch(std::string_view type, double relX, double relY)
{
    core_->postPeerTouch(type, relX, relY);
}

bool TouchInput::fingerDown() const
{
    return core_->touchActive.load();
}

bool TouchInput::takeFingerDown()
{
    // Reads and clears in one atomic step, so only one caller gets true for a given touch.
    return core_->touchActive.exchange(false);
}

bool TouchInput::wheelSwipeBusy() const
{
    return core_->wheelSwipeBusy.load();
}

win::Point mapToTouchSpace(win::Hwnd video, win::LPARAM point)
{
    // The client size is read on each call, so a resize applies from the next event on.
    win::Rect client;
    win::getClientRect(video, client);
    return mapToTouchSpace(client.width(), client.height(), touchSpaceWidth.load(), touchSpaceHeight.load(),
                           castWindowState().geometry.landscape, point);
}

TouchInput& castTouchInput()
{
    // Created on first use with empty hooks; until setHooks is called, touches are mapped and
    // logged but sent nowhere.
    static TouchInput input(running);
    return input;
}

}  // namespace kvcast
