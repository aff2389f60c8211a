/*
 * Finds the shell's window and delivers JSON commands to it by copy-data. The two send functions
 * add this device's id and share one notifier, which looks up the window, sends, and reports
 * whether the shell answered 1. The handle is cached in file-level state without a lock, which is
 * why calls must stay on one thread.
 */
#include "cast/session/shell_link.h"

#include "cast/net/json_read.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/shell_copydata.h"

namespace kvcast {

namespace win = kv::win;

namespace {

win::Hwnd shellWindow = 0;
bool shellWindowSeeded = false;

bool isShellCandidate(win::Hwnd window, std::uint32_t shellPid)
{
    if (shellPid != 0 && win::windowProcessId(window) != shellPid)
        return false;
    if (win::getOwner(window) != 0 || !win::isWindowVisible(window))
        return false;
    const std::string title = win::getWindowText(window);
    // With a pid, the process match is enough and the title need only be non-empty. Without one,
    // rfind at position 0 accepts only a title that starts with the prefix.
    return shellPid != 0 ? !title.empty() : title.rfind("Vantorin", 0) == 0;
}

}  // namespace

win::Hwnd findShellWindow()
{
    // The configured handle is taken over once. After that window is gone a search result replaces
    // it, and the configured value is not tried again.
    if (!shellWindowSeeded) {
        shellWindow = castConfig().shellHwnd;
        shellWindowSeeded = true;
    }
    if (shellWindow != 0 && win::isWindow(shellWindow))
        return shellWindow;
    shellWindow = 0;
    const std::uint32_t shellPid = castConfig().shellPid;
    for (const win::Hwnd window : win::enumWindows()) {
        if (isShellCandidate(window, shellPid)) {
            shellWindow = window;
            break;
        }
    }
    return shellWindow;
}

bool notifyShell(const std::string& text)
{
    const std::string cmd = jsonString(text, "cmd");
    const std::string action = jsonString(text, "action");
    const win::Hwnd shell = findShellWindow();
    if (!shell) {
        logLine("shell hwnd missing cmd=%s action=%s\n", cmd.c_str(), action.c_str());
        return false;
    }
    // The block points into text without copying it, so text must live until the send returns. The
    // size leaves out the terminator, so the receiver has to go by the count.
    const win::CopyDataStruct block{kCastCopyDataTag, std::uint32_t(text.size()), text.data()};
    const win::LRESULT answer =
        win::sendMessage(shell, win::WM_COPYDATA, mainWindow, reinterpret_cast<win::LPARAM>(&block));
    logLine("notify shell cmd=%s action=%s taken=%d\n", cmd.c_str(), action.c_str(), answer == 1 ? 1 : 0);
    return answer == 1;
}

bool sendShellCmd(std::string_view name)
{
    return notifyShell(shellCommandText(name, castConfigCopy().sbid));
}

bool sendShellCtrl(std::string_view action, std::string_view extra)
{
    return notifyShell(shellCtrlText(action, castConfigCopy().sbid, extra));
}

void raiseShellWindow()
{
    if (const win::Hwnd shell = findShellWindow()) {
        win::bringWindowToTop(shell);
        win::setForegroundWindow(shell);
    }
}

}  // namespace kvcast
