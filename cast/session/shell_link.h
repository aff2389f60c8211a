// The viewer's messages to the shell that started it: copy-data to the shell's window, found from
// --shell-hwnd or, when that is gone, by searching the desktop (the --shell-pid process's first
// visible top-level window with a title; without a pid, the first titled "Vantorin…").
//
// UI thread only.
#pragma once

#include "platform/win/win.h"

#include <string>
#include <string_view>

namespace kvcast {

// The shell's window, cached once found; 0 when there is none.
kv::win::Hwnd findShellWindow();

// Sends one message to the shell and says whether the shell took it (answered 1). False also when
// there is no shell; the caller then acts by itself. The log names the command and action only.
bool notifyShell(const std::string& text);
// {"cmd":name,"sbid":<this device>}.
bool sendShellCmd(std::string_view name);
// The ctrl form for this device; extra: escaped key-value text or empty.
bool sendShellCtrl(std::string_view action, std::string_view extra);
// Brings the shell's window to the front (after a command that opens one of its dialogs).
void raiseShellWindow();

}  // namespace kvcast
