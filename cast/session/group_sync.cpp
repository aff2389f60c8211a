/*
 * Holds one flag and spreads its changes in widening steps: apply stores it and repaints, change
 * also tells the other windows, and setGroupSync can tell the shell as well. The entry point
 * depends on where the change came from, so news from a peer is not sent round again.
 */
#include "cast/session/group_sync.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/peer_windows.h"
#include "cast/session/shell_link.h"

#include <atomic>

namespace kvcast {

namespace {

std::atomic<bool> groupSync{false};
std::function<void()> repaintChip;

void apply(bool on)
{
    groupSync = on;
    if (repaintChip)
        repaintChip();
}

// Applied here and told to every same-shell cast window.
void change(bool on)
{
    apply(on);
    broadcastSyncFlag(mainWindow, on);
    logEvent("sync local=%d", on ? 1 : 0);
}

}  // namespace

bool groupSyncFlag()
{
    return groupSync.load();
}

void setGroupSyncRepaint(std::function<void()> repaint)
{
    repaintChip = std::move(repaint);
}

void setGroupSync(bool want, bool tellShell)
{
    // The count includes this window, so below 2 means it is alone; the early return leaves the
    // flag untouched.
    if (want && tellShell && sameShellCastWindowCount() < 2) {
        logEvent("sync request single-window, wait shell");
        sendShellCmd("sync_on");
        return;
    }
    if (want != groupSync.load())
        change(want);
    if (tellShell)
        sendShellCmd(want ? "sync_on" : "sync_off");
}

void takeGroupSync(bool on)
{
    apply(on);
    logEvent("sync peer=%d", on ? 1 : 0);
}

void groupSyncOnFromShell()
{
    // A repeated on state stops here, so the peers get no second broadcast.
    if (!groupSync.load())
        change(true);
}

}  // namespace kvcast
