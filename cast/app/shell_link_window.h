// The main window's messages of the shell link and the peer windows: the announcement on create,
// the shell's copy-data (relay state, peer touch), the peers' posted messages, and the goodbye to
// the peers on destroy. session_window.cpp passes them here.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

void announceCastWindow(kv::win::Hwnd window);
kv::win::LRESULT takeShellCopyData(const kv::win::CopyDataStruct* block);
// WM_CAST_PEER_TOUCH, WM_CAST_PEER_SYNC, WM_CAST_PEER_ADD and WM_CAST_PEER_REMOVE; counted only
// when their sender shows a cast window of the same shell.
void takePeerMessage(kv::win::Hwnd window, kv::win::UINT message, kv::win::WPARAM wParam, kv::win::LPARAM lParam);
void leaveCastGroup(kv::win::Hwnd window);

}  // namespace kvcast
