// The session-taken notice: a session thread tells the main window that its media or control socket
// went away while the viewer was not stopping, and the window says so once. Nothing restarts by
// itself; the side bar's reconnect starts new sessions.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

constexpr kv::win::UINT WM_CAST_SESSION_TAKEN = kv::win::WM_APP + 0x17;

// Any thread (SessionHooks::sessionTaken).
void postSessionTaken(kv::win::Hwnd mainWindow);

// UI thread, on WM_CAST_SESSION_TAKEN: the information box.
void showSessionTakenNotice(kv::win::Hwnd mainWindow);

}  // namespace kvcast
