// The click dispatch of the cast window's chrome: close, pin, the three chips and the seven side
// buttons.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

// A left press at a client point (client area or caption): true when a part of the chrome took it.
// First match wins: close, pin, quality chip, sync chip, master chip, side buttons.
bool handleChromeClick(kv::win::Hwnd window, int x, int y);

// Side buttons 0 to 2 open the device, apps and switch menus; 3 rotates; 4 pastes; 5 and 6 are
// the home and multitasking commands.
void runSideButton(kv::win::Hwnd window, int index);

}  // namespace kvcast
