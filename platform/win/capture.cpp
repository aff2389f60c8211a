/*
 * Keeps the window that holds the mouse in one variable and makes the widgets' mouse grabs follow
 * it.
 */
#include "platform/win/gui_thread.h"
#include "platform/win/lifecycle.h"
#include "platform/win/window_record.h"

#include <cassert>

namespace kv::win {

namespace {

Hwnd captured = 0;  // UI thread only: each use checks or asserts it

}  // namespace

Hwnd setCapture(Hwnd window)
{
    detail::RecordPtr record = detail::findRecord(window);
    if (!record || !record->widget || !detail::isUiThread())
        return 0;
    // Read before releaseCapture, which sets captured to 0. The old widget has to let go before
    // the new one grabs.
    const Hwnd previous = captured;
    if (previous != window)
        releaseCapture();
    captured = window;
    record->widget->grabMouse();
    return previous;
}

bool releaseCapture()
{
    if (!detail::isUiThread() || captured == 0)
        return false;
    // The window may already be gone; captured is cleared even then, so no stale handle stays
    // behind.
    if (detail::RecordPtr record = detail::findRecord(captured); record && record->widget)
        record->widget->releaseMouse();
    captured = 0;
    return true;
}

Hwnd getCapture()
{
    return detail::isUiThread() ? captured : 0;
}

void detail::forgetCapture(Hwnd window)
{
    assert(isUiThread());
    if (captured == window)
        releaseCapture();
}

bool trackMouseLeave(Hwnd window)
{
    detail::RecordPtr record = detail::findRecord(window);
    if (!record || !record->host || !detail::isUiThread())
        return false;
    // Only marks the wish on the record, and only for windows with a host widget.
    record->trackingLeave = true;
    return true;
}

}  // namespace kv::win
