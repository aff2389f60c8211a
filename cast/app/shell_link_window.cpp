/*
 * Takes what the shell and the other cast windows send to this window and turns it into touches,
 * relay changes and group membership. Shell data arrives as copy-data and is parsed into a block;
 * peers use posted messages. Both paths check the sending process first, and both end in the same
 * touch replay, so a touch acts alike whichever way it came.
 */
#include "cast/app/shell_link_window.h"

#include "cast/app/cast_runtime.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/session/group_sync.h"
#include "cast/session/peer_windows.h"
#include "cast/session/shell_copydata.h"
#include "cast/session/shell_link.h"
#include "cast/ui/touch_input.h"

#include <algorithm>
#include <string_view>

namespace kvcast {

namespace win = kv::win;

namespace {

void replayPeerTouch(int kind, int qx, int qy)
{
    // Clamping comes before the cast, since a negative value would turn into a huge unsigned one.
    // Both results fit in 16 bits, so they pack with y in the high half: qx 5000 and qy 12000 give
    // x 5000, y 10000 and the packed value 655365000.
    const auto x = std::uint32_t(std::clamp(qx, 0, 10000));
    const auto y = std::uint32_t(std::clamp(qy, 0, 10000));
    castTouchInput().replayPeerTouch(kind, y << 16 | x);
}

// The room is recorded and answered at once; the relay itself changes on the hand-over's thread.
void takeRelayState(const ShellBlock& block)
{
    updateCastConfig([&block](CastConfig& config) {
        config.relayUrl = block.relayUrl;
        config.relayId = block.relayId;
    });
    logEvent("COPYDATA relay on=%d url=%s id=%s", block.on ? 1 : 0, block.relayUrl.c_str(), block.relayId.c_str());
    if (!block.on) {
        // An empty pair stands for no relay. It goes through the same queue as a new room, so that
        // an off after an on is acted on in that order.
        castRuntime().relayHandover.push({}, {});
        updateCastConfig([](CastConfig& config) {
            config.relayUrl.clear();
            config.relayId.clear();
        });
        setGroupSync(false, false);
        return;
    }
    // Group sync follows the on state even when the url or id is empty; in that case the relay
    // hand-over gets nothing.
    groupSyncOnFromShell();
    if (!block.relayUrl.empty() && !block.relayId.empty())
        castRuntime().relayHandover.push(block.relayUrl, block.relayId);
}

}  // namespace

void announceCastWindow(win::Hwnd window)
{
    sendShellCmd("cast_ready");
    seedPeerWindows(window);
}

win::LRESULT takeShellCopyData(const win::CopyDataStruct* block)
{
    if (!block || !block->lpData)
        return 0;
    // With a shell named on the command line, only that shell's relay state and touches count.
    const std::uint32_t shellPid = castConfig().shellPid;
    // A shellPid of 0 means that no shell was named, and then a block from any process is read.
    if (shellPid != 0 && win::messageSenderPid() != shellPid)
        return 0;
    // The view is bounded by cbData, so the text needs no terminating zero. The memory belongs to
    // the sender's message and is valid only during this call; nothing may keep a pointer into it.
    const ShellBlock message =
        readShellBlock(block->dwData, std::string_view(static_cast<const char*>(block->lpData), block->cbData));
    if (message.kind == ShellBlock::Kind::PeerTouch)
        replayPeerTouch(message.touchKind, message.qx, message.qy);
    else if (message.kind == ShellBlock::Kind::RelayState)
        takeRelayState(message);
    return 0;
}

void takePeerMessage(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    const std::uint32_t sender = win::messageSenderPid();
    // A closing viewer's window may be gone by now; only its own process may remove it.
    if (message == WM_CAST_PEER_REMOVE) {
        const auto closing = win::Hwnd(wParam);
        // Removal is settled before the same-shell check below, which a peer whose window has
        // already gone might not pass.
        if (!win::isWindow(closing) || win::windowProcessId(closing) == sender)
            removePeerWindow(closing);
        return;
    }
    if (!isSameShellPeer(sender))
        return;
    switch (message) {
    case WM_CAST_PEER_TOUCH:
        // lParam already holds the packed point, y in the high 16 bits and x in the low.
        castTouchInput().replayPeerTouch(int(wParam), std::uint32_t(lParam));
        break;
    case WM_CAST_PEER_SYNC:
        takeGroupSync(wParam != 0);
        break;
    case WM_CAST_PEER_ADD:
        addPeerWindow(window, win::Hwnd(wParam));
        break;
    default:
        break;
    }
}

void leaveCastGroup(win::Hwnd window)
{
    leavePeerWindows(window);
}

}  // namespace kvcast
