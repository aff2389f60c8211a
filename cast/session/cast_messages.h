// Private window messages the viewer's own threads post to its main window, and those viewers post
// to each other.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

// Main window to itself once it exists: finish the start (stream, sessions, decoder).
constexpr kv::win::UINT WM_CAST_START = kv::win::WM_APP + 0x08;
// Any thread to the main window: show the fatal text, then destroy the window.
constexpr kv::win::UINT WM_CAST_FATAL = kv::win::WM_APP + 0x09;
// Viewer to viewer (wParam: the new flag, non-zero for on): group sync turned on or off in a peer;
// taken over here, never passed on.
constexpr kv::win::UINT WM_CAST_PEER_SYNC = kv::win::WM_APP + 0x0C;
// A new viewer to the others (wParam: its main window): it repeats touches to them from now on.
constexpr kv::win::UINT WM_CAST_PEER_ADD = kv::win::WM_APP + 0x0D;
// A closing viewer to its peers (wParam: its main window).
constexpr kv::win::UINT WM_CAST_PEER_REMOVE = kv::win::WM_APP + 0x0E;
// Quality thread to the main window (wParam: the level; lParam: 1 when the restart failed): the
// failure box, and the chrome repainted.
constexpr kv::win::UINT WM_CAST_QUALITY_DONE = kv::win::WM_APP + 0x0A;
// Device-switch thread to the main window: the configuration names another device now; the title
// follows it.
constexpr kv::win::UINT WM_CAST_DEVICE_CHANGED = kv::win::WM_APP + 0x18;
// Decode thread to the main window (wParam: the request number): rebuild the decoder's device here,
// where the video window lives.
constexpr kv::win::UINT WM_CAST_REINIT = kv::win::WM_APP + 0x15;
// Shelf thread to the main window (wParam: the number of packages): open the package dialog.
constexpr kv::win::UINT WM_CAST_PKG_LIST = kv::win::WM_APP + 0x16;
// Session thread to the main window: a socket was closed by someone else; tell the user once.
constexpr kv::win::UINT WM_CAST_SESSION_TAKEN = kv::win::WM_APP + 0x17;

}  // namespace kvcast
