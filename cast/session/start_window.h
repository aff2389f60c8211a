// The viewer's window classes and its main window as the start-up creates them.
#pragma once

#include "platform/win/win.h"

#include <string_view>

namespace kvcast {

// "KvCastVideo" (the video child) and "KvPcCast" (the main window, with a drop shadow), both on the
// black brush. False when either cannot be registered.
bool registerCastClasses();

// The main window, titled "iPhone(<sbid>)", shown and brought to the foreground; 0 on failure.
kv::win::Hwnd createMainWindow(std::string_view sbid);

}  // namespace kvcast
