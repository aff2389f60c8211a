#pragma once
// The shell's own top-level windows on the desktop, so that viewers can find and message them
// ("--shell-hwnd"). A window is registered the first time its handle is asked for and follows its
// title and visibility from then on.

#include "platform/desk/desk.h"

class QWindow;

kv::desk::Handle shellDeskHandle(QWindow* window);
