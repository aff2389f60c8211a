// The main window's messages that belong to the session side of the viewer: start, fatal error,
// decoder device rebuild, session-taken notice and the end of the window. cast/ui's window
// procedure passes them here.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

kv::win::LRESULT sessionWindowProc(kv::win::Hwnd window, kv::win::UINT message, kv::win::WPARAM wParam,
                                   kv::win::LPARAM lParam);

}  // namespace kvcast
