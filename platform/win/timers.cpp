/*
 * Keeps one QTimer for each pair of window and id, in a map used on the UI thread. A tick posts a
 * callback that dispatches WM_TIMER, and a shared flag holds back further ticks meanwhile. Erasing
 * an entry frees its flag, so a callback still queued finds its weak pointer expired and sends
 * nothing.
 */
#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"
#include "platform/win/lifecycle.h"

#include <QTimer>

#include <cassert>

#include <map>
#include <memory>
#include <utility>

namespace kv::win {

namespace {

// A timer's WM_TIMER waits behind posted messages and paints; while one waits, later ticks are
// folded into it.
struct WindowTimer {
    std::unique_ptr<QTimer> timer;
    std::shared_ptr<bool> waiting = std::make_shared<bool>(false);
};

using TimerKey = std::pair<Hwnd, std::uintptr_t>;

// UI thread only.
std::map<TimerKey, WindowTimer>& timers()
{
    assert(detail::isUiThread());
    static std::map<TimerKey, WindowTimer> map;
    return map;
}

}  // namespace

std::uintptr_t setTimer(Hwnd window, std::uintptr_t id, UINT ms)
{
    // An id of 0 is refused because 0 is the failure result.
    if (!detail::uiReady() || !detail::isUiThread() || !detail::findRecord(window) || id == 0)
        return 0;
    WindowTimer& entry = timers()[{window, id}];
    if (!entry.timer) {
        entry.timer = std::make_unique<QTimer>();
        std::weak_ptr<bool> waiting = entry.waiting;
        QObject::connect(entry.timer.get(), &QTimer::timeout, [window, id, waiting] {
            std::shared_ptr<bool> flag = waiting.lock();
            if (!flag || *flag)
                return;
            *flag = true;
            detail::postToUi(
                [window, id, waiting] {
                    std::shared_ptr<bool> f = waiting.lock();
                    if (!f)
                        return;
                    *f = false;
                    // The flag is cleared before this dispatch, so a tick arriving during it can
                    // post again.
                    detail::dispatchQueued({window, WM_TIMER, WPARAM(id), 0});
                },
                detail::kTimerPriority);
        });
    }
    *entry.waiting = false;
    // Starting a running QTimer restarts its interval. Zero is raised to 1 because a zero interval
    // would fire on every pass of the event loop.
    entry.timer->start(static_cast<int>(std::max<UINT>(ms, 1)));
    return id;
}

bool killTimer(Hwnd window, std::uintptr_t id)
{
    if (!detail::isUiThread())
        return false;
    return timers().erase({window, id}) > 0;
}

void detail::forgetTimers(Hwnd window)
{
    auto& map = timers();
    for (auto it = map.begin(); it != map.end();)
        it = it->first.first == window ? map.erase(it) : std::next(it);
}

}  // namespace kv::win
