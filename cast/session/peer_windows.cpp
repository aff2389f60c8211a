/*
 * Finds other cast windows by listing the system's windows and keeps the known peers in one locked
 * vector. seedPeerWindows fills it and announces this window, addPeerWindow and removePeerWindow
 * change single entries, livePeerWindows hands out copies, and leavePeerWindows empties it and
 * tells the peers. Sync broadcasts and the window count use a fresh listing instead of the vector.
 */
#include "cast/session/peer_windows.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"

#include <algorithm>
#include <mutex>

namespace kvcast {

namespace win = kv::win;

namespace {

std::mutex peerMutex;
std::vector<win::Hwnd> peers;  // under peerMutex; no duplicates, never this window

std::vector<win::Hwnd> otherSameShellCastWindows(win::Hwnd self)
{
    std::vector<win::Hwnd> found;
    for (const win::Hwnd window : win::enumWindows())
        if (window != self && isSameShellCastWindow(window))
            found.push_back(window);
    return found;
}

}  // namespace

bool isSameShellCastWindow(win::Hwnd window)
{
    // shellPid does not change once threads run, so it is read without the configuration lock.
    return win::getClassName(window) == "KvPcCast" && win::windowShellProcess(window) == castConfig().shellPid;
}

bool isSameShellPeer(std::uint32_t senderPid)
{
    // A process can own several windows, so the search goes on past those of the sender that are
    // not cast windows.
    for (const win::Hwnd window : win::enumWindows())
        if (win::windowProcessId(window) == senderPid && isSameShellCastWindow(window))
            return true;
    return false;
}

void seedPeerWindows(win::Hwnd self)
{
    const std::vector<win::Hwnd> others = otherSameShellCastWindows(self);
    for (const win::Hwnd window : others) {
        addPeerWindow(self, window);
        win::postMessage(window, WM_CAST_PEER_ADD, self, 0);
    }
    logEvent("peer cache seeded n=%d", int(others.size()));
}

void addPeerWindow(win::Hwnd self, win::Hwnd window)
{
    if (window == 0 || window == self || !isSameShellCastWindow(window))
        return;
    std::lock_guard lock(peerMutex);
    // Two viewers that start together can both find and announce each other, so the same window
    // may arrive twice.
    if (std::find(peers.begin(), peers.end(), window) == peers.end())
        peers.push_back(window);
}

void removePeerWindow(win::Hwnd window)
{
    std::lock_guard lock(peerMutex);
    peers.erase(std::remove(peers.begin(), peers.end(), window), peers.end());
}

std::vector<win::Hwnd> livePeerWindows()
{
    std::lock_guard lock(peerMutex);
    peers.erase(std::remove_if(peers.begin(), peers.end(), [](win::Hwnd w) { return !win::isWindow(w); }), peers.end());
    return peers;
}

void leavePeerWindows(win::Hwnd self)
{
    std::vector<win::Hwnd> copy;
    {
        // Swapping the list out lets the messages be posted without the lock, and a second call
        // finds nothing to post.
        std::lock_guard lock(peerMutex);
        copy.swap(peers);
    }
    for (const win::Hwnd window : copy)
        if (win::isWindow(window))
            win::postMessage(window, WM_CAST_PEER_REMOVE, self, 0);
}

void broadcastSyncFlag(win::Hwnd self, bool flag)
{
    for (const win::Hwnd window : otherSameShellCastWindows(self))
        win::postMessage(window, WM_CAST_PEER_SYNC, flag ? 1 : 0, 0);
}

int sameShellCastWindowCount()
{
    // No window has the handle 0, so passing it excludes nothing and this window is counted too.
    return int(otherSameShellCastWindows(0).size());
}

}  // namespace kvcast
