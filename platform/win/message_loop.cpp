/*
 * Runs Qt event loops as Win32-style message loops and hands queued messages to window procedures.
 * Running loops form a stack, and the innermost one's filter sees a message first. A window's end
 * exits the loops waiting for it; a quit exits them all and stays pending, barring nested loops,
 * until runMessageLoop collects its code.
 */
#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"

#include <QEventLoop>

#include <cassert>
#include <optional>

#include <unistd.h>

namespace kv::win {

namespace {

struct LoopFrame {
    QEventLoop* loop = nullptr;
    Hwnd until = 0;
    MessageFilter filter;
};

// UI thread only (asserted where they are used).
std::vector<LoopFrame*> frames;
std::optional<int> pendingQuit;
std::uint32_t currentSender = 0;  // 0: this process

void runFrame(QEventLoop& loop, Hwnd until, const MessageFilter& filter)
{
    assert(detail::isUiThread());
    LoopFrame frame{&loop, until, filter};
    // Points to a local, valid until this function returns; nested loops return first, so pop_back
    // removes this same frame.
    frames.push_back(&frame);
    loop.exec();
    frames.pop_back();
}

}  // namespace

namespace detail {

LRESULT callProc(const RecordPtr& record, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!record->proc)
        return defWindowProc(record->handle, message, wParam, lParam);
    return record->proc(record->handle, message, wParam, lParam);
}

// False means dropped or swallowed, and *result is then left as it was.
bool dispatchQueued(const Msg& msg, LRESULT* result)
{
    assert(isUiThread());
    RecordPtr record = findRecord(msg.window);
    if (!record || record->destroying)
        return false;
    if (!frames.empty() && frames.back()->filter && frames.back()->filter(msg))
        return false;
    const LRESULT value = callProc(record, msg.message, msg.wParam, msg.lParam);
    if (result)
        *result = value;
    return true;
}

// Scopes nest: from 0, entering 40 and then 50 makes 50 current; leaving them gives back 40, then
// 0.
SenderScope::SenderScope(std::uint32_t pid)
    : previous_(currentSender)
{
    currentSender = pid;
}

SenderScope::~SenderScope()
{
    currentSender = previous_;
}

void noteWindowGone(Hwnd window)
{
    assert(isUiThread());
    // An outer loop told to exit here returns once the loops nested inside it have ended.
    for (LoopFrame* frame : frames)
        if (frame->until == window)
            frame->loop->exit();
}

bool quitPending()
{
    assert(isUiThread());
    return pendingQuit.has_value();
}

bool runNestedLoop(QEventLoop& loop, Hwnd until, const MessageFilter& filter)
{
    if (!uiReady() || !isUiThread() || pendingQuit)
        return false;
    setUiServing(true);
    runFrame(loop, until, filter);
    return !pendingQuit;
}

}  // namespace detail

std::uint32_t messageSenderPid()
{
    return currentSender != 0 ? currentSender : static_cast<std::uint32_t>(::getpid());
}

int runMessageLoop()
{
    if (!detail::uiReady() || !detail::isUiThread())
        return -1;
    detail::setUiServing(true);
    // A quit handled before the loop started skips it, and its code is returned at once.
    if (!pendingQuit) {
        QEventLoop loop;
        runFrame(loop, 0, {});
    }
    const int code = pendingQuit.value_or(0);
    // Left set, it would keep the next loop from starting.
    pendingQuit.reset();
    detail::setUiServing(false);
    return code;
}

bool runModalLoop(Hwnd until, const MessageFilter& filter)
{
    if (!detail::uiReady() || !detail::isUiThread() || pendingQuit)
        return false;
    // A window already gone counts as a normal end, since no later notice would stop the loop.
    if (until != 0 && !detail::findRecord(until))
        return true;
    QEventLoop loop;
    return detail::runNestedLoop(loop, until, filter);
}

void postQuitMessage(int exitCode)
{
    detail::postToUi([exitCode] {
        assert(detail::isUiThread());
        pendingQuit = exitCode;
        // Every loop ends: work that workers queued behind the quit must not start (a message box
        // would block with nobody to answer it).
        detail::setUiServing(false);
        for (LoopFrame* frame : frames)
            frame->loop->exit();
    });
}

}  // namespace kv::win
