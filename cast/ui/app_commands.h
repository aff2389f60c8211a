// The app commands of the cast window: install a package, "my apps", start and remove an app. Each
// goes to the shell first (which opens its own pickers); without a shell the viewer uses its own
// package dialog, or the clipboard prompt for a bundle id.
#pragma once

#include "platform/win/win.h"

#include <string_view>

namespace kvcast {

// name: "install", "my_apps", "run_app" or "uninstall_app".
void runAppCommand(kv::win::Hwnd window, std::string_view name);

// The clipboard's text to the device (at most 16,000 UTF-16 units), offered to the shell while
// group sync is on. Nothing without a session token or a device id.
void pasteFromClipboard(kv::win::Hwnd window);

}  // namespace kvcast
