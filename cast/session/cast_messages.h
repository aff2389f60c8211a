// Private window messages of the viewer's start-up.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

// Main window to itself once it exists: finish the start (stream, sessions, decoder).
constexpr kv::win::UINT WM_CAST_START = kv::win::WM_APP + 0x08;
// Any thread to the main window: show the fatal text, then destroy the window.
constexpr kv::win::UINT WM_CAST_FATAL = kv::win::WM_APP + 0x09;

}  // namespace kvcast
