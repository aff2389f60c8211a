/*
 * Carries the loss of a session from the thread that saw it to the main window as a posted
 * message, so that the box opens on the UI thread.
 */
#include "cast/session/session_notice.h"

namespace kvcast {

void postSessionTaken(kv::win::Hwnd mainWindow)
{
    kv::win::postMessage(mainWindow, WM_CAST_SESSION_TAKEN, 0, 0);
}

void showSessionTakenNotice(kv::win::Hwnd mainWindow)
{
    kv::win::messageBox(mainWindow,
                        "控机会话已被其他客户端接管。\n本窗口已停止出画。可关闭后重新打开，或点侧栏「重连」再次接管。",
                        "云机", kv::win::MB_OK | kv::win::MB_ICONINFORMATION);
}

}  // namespace kvcast
