/*
 * Connects top-level windows to the desktop, through which other processes reach them.
 * publishWindow registers a window together with callbacks for posted messages, copied data and
 * raise requests. Posted messages are queued to the UI thread and dispatched there, while copied
 * data goes straight to the procedure, whose result is the answer. In both cases a SenderScope
 * names the sending process while the procedure runs.
 */
#include "platform/win/desk_link.h"

#include "platform/desk/desk.h"
#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"

#include <QWidget>

#include <atomic>

namespace kv::win::detail {

namespace {

// Another process can only post private messages: the parameters of system messages may be
// pointers, which mean nothing here.
bool acceptedFromOtherProcess(UINT message)
{
    // WM_CLOSE, for example, lies below WM_USER and is dropped.
    return message >= WM_USER && message <= 0xBFFF;
}

// Shell process named in the entries of this program's top-level windows.
std::atomic<std::uint32_t> shellProcess{0};

void onPosted(const desk::PostedMessage& m)
{
    if (!acceptedFromOtherProcess(m.message) || !findRecord(m.to))
        return;
    // The lambda runs after this callback has returned, so it takes copies of the message and the
    // sender. The window may be gone by then, which dispatchQueued checks again.
    const Msg msg{m.to, m.message, m.wParam, m.lParam};
    const auto sender = static_cast<std::uint32_t>(m.sender.pid);
    postToUi([msg, sender] {
        // Opened inside the lambda because it has to cover the dispatch, not the posting.
        const SenderScope scope(sender);
        dispatchQueued(msg);
    });
}

std::int64_t onCopyData(const desk::CopyData& data)
{
    RecordPtr record = findRecord(data.to);
    if (!record)
        return 0;
    CopyDataStruct block;
    block.dwData = data.tag;
    block.cbData = static_cast<std::uint32_t>(data.bytes.size());
    // Points into the request's own bytes, so a procedure that wants to keep the data must copy it
    // before returning.
    block.lpData = data.bytes.data();
    const SenderScope scope(static_cast<std::uint32_t>(data.sender.pid));
    return callProc(record, WM_COPYDATA, data.from, reinterpret_cast<LPARAM>(&block));
}

void onRaise(const desk::RaiseRequest& request)
{
    RecordPtr record = findRecord(request.to);
    if (!record || !record->widget)
        return;
    // The flags are independent and can be combined; the window is restored and shown before it is
    // raised and brought to the foreground.
    if (request.flags & desk::RaiseRestore)
        showWindow(request.to, SW_RESTORE);
    if (request.flags & desk::RaiseShow)
        showWindow(request.to, SW_SHOW);
    if (request.flags & desk::RaiseToTop)
        bringWindowToTop(request.to);
    if (request.flags & desk::RaiseForeground)
        setForegroundWindow(request.to);
}

}  // namespace

void joinDesktop()
{
    desk::attachEventLoop();
}

Hwnd publishWindow(const std::string& className, const std::string& title, bool visible, Hwnd owner)
{
    desk::WindowSpec spec;
    spec.className = className;
    spec.title = title;
    spec.visible = visible;
    spec.owner = owner;
    // Read once at publishing, so setShellProcess has to be called before the windows that should
    // carry its value.
    spec.shellPid = static_cast<pid_t>(shellProcess.load());
    desk::WindowCallbacks callbacks;
    callbacks.posted = onPosted;
    callbacks.copyData = onCopyData;
    callbacks.raise = onRaise;
    return desk::registerWindow(spec, std::move(callbacks));
}

void withdrawWindow(Hwnd window)
{
    desk::unregisterWindow(window);
}

}  // namespace kv::win::detail

namespace kv::win {

void setShellProcess(std::uint32_t pid)
{
    detail::shellProcess = pid;
}

std::uint32_t windowShellProcess(Hwnd window)
{
    const std::optional<desk::WindowInfo> info = desk::windowInfo(window);
    // 0 also stands for a window that the desktop does not know.
    return info ? static_cast<std::uint32_t>(info->shellPid) : 0;
}

}  // namespace kv::win
