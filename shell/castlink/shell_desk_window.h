#pragma once
// The shell's own top-level windows on the desktop, so that viewers can find and message them
// ("--shell-hwnd"). A window is registered the first time its handle is asked for and follows its
// title and visibility from then on. Copy-data sent to it goes to the installed ShellCastFilter;
// a raise request raises every shown window of the shell.

#include "platform/desk/desk.h"

class QWindow;

kv::desk::Handle shellDeskHandle(QWindow* window);

// Every visible top-level window of the shell to the front, activated.
void raiseShellWindows();
