// What the cast window's commands do (WM_COMMAND from its menus) and the device commands of its
// side buttons.
#pragma once

#include "platform/win/win.h"

#include <string_view>

namespace kvcast {

// WM_COMMAND with a command id of menu_commands.h; false for an id that is not handled here.
bool runCastCommand(kv::win::Hwnd window, int id);

// A device command for this window's device, on the UI thread. With viaShell it is first offered
// to the shell while group sync is on (the shell runs it for the whole group).
void runDeviceCommand(std::string_view name, bool viaShell);

}  // namespace kvcast
