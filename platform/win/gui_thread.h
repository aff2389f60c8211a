// The UI thread: running work there from any thread, waiting for it, and giving up when it is gone.
#pragma once

#include <functional>

namespace kv::win::detail {

// Event priorities of queued work, highest first: posted messages, then WM_PAINT, then WM_TIMER,
// as Windows orders them.
constexpr int kPostedPriority = 0;
constexpr int kPaintPriority = -1;
constexpr int kTimerPriority = -2;

// False until an application object exists; the first true call joins the desktop and sets fonts up.
bool uiReady();
bool isUiThread();

// Queues work for the UI thread (any thread).
void postToUi(std::function<void()> work, int priority = kPostedPriority);
// Runs work on the UI thread and waits for it; at once when called there. False when the UI thread
// is no longer serving (its message loop ended), in which case the work does not run.
bool callOnUi(const std::function<void()>& work);
// The message loop ended: callers whose work has not started give up (work under way, such as a box
// that the quit ends, is waited for), later ones are refused until a loop runs again.
void setUiServing(bool serving);

}  // namespace kv::win::detail
