// The viewer's group-sync flag: while it is on, touches are repeated to the peer windows and the
// relay room, and device actions go to the shell for the whole group. Turned on and off by the
// sync chip, by a peer (WM_CAST_PEER_SYNC) and by the shell's relay state; only the chip tells the
// shell.
//
// groupSyncFlag may be read on any thread; the rest belongs to the UI thread.
#pragma once

#include <functional>

namespace kvcast {

bool groupSyncFlag();

// Once at start-up: what repaints the chip when the flag changes.
void setGroupSyncRepaint(std::function<void()> repaint);

// want on, tellShell, and fewer than two cast windows: only "sync_on" goes to the shell, and the
// flag waits for its answer. Otherwise a change is applied and broadcast to the peers, and with
// tellShell the shell hears "sync_on" or "sync_off".
void setGroupSync(bool want, bool tellShell);

// A peer's flag (WM_CAST_PEER_SYNC): applied here only, never passed on.
void takeGroupSync(bool on);

// The shell's relay state with on: the flag turns on and the peers hear of it.
void groupSyncOnFromShell();

}  // namespace kvcast
