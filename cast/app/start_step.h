// What the main window does with WM_CAST_START and WM_CAST_FATAL.
#pragma once

#include "platform/win/win.h"

#include <string>

namespace kvcast {

// WM_CAST_START: waits for the early stream start and brings the viewer up; a second delivery does
// nothing. Failures end in WM_CAST_FATAL.
void runStartStep(kv::win::Hwnd window);

// Records the text and posts WM_CAST_FATAL to the window. Any thread.
void postFatal(kv::win::Hwnd window, std::string text);

// WM_CAST_FATAL: the error box with the fatal text, then the window is destroyed.
void showFatal(kv::win::Hwnd window);

}  // namespace kvcast
