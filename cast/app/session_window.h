// The main window's messages that its procedure in cast/ui passes on: start, fatal error, decoder
// device rebuild, session-taken notice, the menus' commands, the loaded package list and the end of
// the window.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

kv::win::LRESULT sessionWindowProc(kv::win::Hwnd window, kv::win::UINT message, kv::win::WPARAM wParam,
                                   kv::win::LPARAM lParam);

}  // namespace kvcast
