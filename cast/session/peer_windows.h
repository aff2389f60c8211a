// The other cast windows this viewer repeats its touches to while group sync is on. Peers are only
// the cast windows of viewers started for the same shell (viewers started by hand peer with each
// other), and only their messages count: two shells' groups never touch each other's devices.
//
// The list is guarded by its own lock: the UI thread and the wheel swipe thread read it. Peer
// messages are posted, never sent, so two viewers never wait on each other.
#pragma once

#include "platform/win/win.h"

#include <cstdint>
#include <vector>

namespace kvcast {

// A live cast window ("KvPcCast") whose viewer was started for the same shell as this one.
bool isSameShellCastWindow(kv::win::Hwnd window);
// The sender of a peer message (its pid) shows a cast window of the same shell.
bool isSameShellPeer(std::uint32_t senderPid);

// On create: every other cast window of the same shell becomes a peer and learns of this one
// (WM_CAST_PEER_ADD).
void seedPeerWindows(kv::win::Hwnd self);
// Ignored for 0, this window, a window that is gone or one that is not a same-shell cast window.
void addPeerWindow(kv::win::Hwnd self, kv::win::Hwnd window);
void removePeerWindow(kv::win::Hwnd window);
// Drops the entries that are gone and copies the rest. Empty once this window has closed.
std::vector<kv::win::Hwnd> livePeerWindows();
// On destroy: every live peer gets WM_CAST_PEER_REMOVE; the list is emptied.
void leavePeerWindows(kv::win::Hwnd self);

// WM_CAST_PEER_SYNC to every other same-shell cast window, peer or not.
void broadcastSyncFlag(kv::win::Hwnd self, bool flag);
// The same-shell cast windows, this one included.
int sameShellCastWindowCount();

}  // namespace kvcast
