/*
 * Runs the control, media and relay sessions, each as a thread body that connects, publishes its
 * connection, receives until the loop ends, then unpublishes and closes. Control and media both
 * connect to the media URL and send the media token first. Binary messages on media go to the
 * frame queue, while text on either of the two is logged and may update the touch space. The end
 * of either can raise the session-taken hook, once per run; the end of the relay does not.
 */
#include "cast/session/session_core.h"

#include "cast/net/json_read.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/relay_url.h"
#include "cast/session/session_messages.h"
#include "cast/video/framequeue.h"
#include "platform/sys/thread_name.h"

#include <algorithm>
#include <vector>

namespace kvcast {

namespace {

constexpr std::size_t kLoggedText = 160;

void takeTouchSpace(std::string_view text)
{
    int w = 0, h = 0;
    if (reportedTouchSpace(text, w, h)) {
        touchSpaceWidth = w;
        touchSpaceHeight = h;
        return;
    }
    // Text without sizes passes silently, since both sides read as 0. A size such as 1x1920 is
    // logged, and the previous touch space stays in force.
    const int reportedW = jsonInt(text, "w", 0), reportedH = jsonInt(text, "h", 0);
    if (reportedW != 0 || reportedH != 0)
        logEvent("touch space %dx%d ignored (each side must be 2..%d)", reportedW, reportedH, kMaxTouchSide);
}

std::string_view head(std::string_view text)
{
    return text.substr(0, std::min(text.size(), kLoggedText));
}

// The socket went away on its own: the device was taken by another client (or the network failed).
void noticeLoss(const CastSessions::Core& core, SessionRun& run, const char* which)
{
    // The exchange comes last, so an end during a stop does not use up the run's single notice.
    // When control and media both drop, the first to get here reads false and goes on; the second
    // reads true and returns.
    if (run.stopping || !core.running || run.sessionTaken.exchange(true))
        return;
    logEvent("session taken by other client (%s)", which);
    if (core.hooks.sessionTaken)
        core.hooks.sessionTaken();
}

void logText(const char* which, std::string_view text)
{
    const std::string_view shown = head(text);
    // The view has no terminator of its own, so its length is passed as the precision; without it
    // the log would read past the cut.
    logEvent("%s text %.*s", which, int(shown.size()), shown.data());
}

void onControlMessage(const CastSessions::Core& core, bool binary, const WsMessage& message)
{
    if (!core.running)
        return;
    if (binary) {
        logEvent("ctl dropped binary %zu (video stays on media ws)", message.size());
        return;
    }
    logText("ctl", textOf(message));
    takeTouchSpace(textOf(message));
}

void onMediaMessage(CastSessions::Core& core, bool binary, WsMessage message)
{
    if (!core.running)
        return;
    if (!binary) {
        logText("media", textOf(message));
        takeTouchSpace(textOf(message));
        return;
    }
    // fetch_add returns the count before this message: n is 0 for the first, and 29 and 89 are
    // logged as the 30th and 90th. The counter lives in the core, not in the run.
    const std::uint64_t n = core.binaryMessages.fetch_add(1);
    // Read before the move below, after which the message can no longer be relied on for its size.
    const std::size_t size = message.size();
    // The message read from the socket goes into the queue as it is.
    const FrameQueue::Pushed pushed = core.queue.pushPacket(std::move(message));
    if (n == 0)
        logEvent("first bin %zu key=%d", size, pushed.key ? 1 : 0);
    if (n == 0 || n == 29 || n == 89)
        logEvent("bin n=%d bytes=%zu frames=%u", int(n + 1), size,
                 core.hooks.framesPresented ? core.hooks.framesPresented() : 0u);
}

bool connectRelay(CastSessions::Core& core, const SessionRun& run, std::atomic<bool>& connecting,
                  WsConnection& connection, const std::string& url)
{
    std::string error;
    const std::string alt = loopbackRelayUrl(url);
    logEvent("relay connect %s", url.c_str());
    // This attempt counts as the last only when the loopback form is the same URL. Otherwise
    // connecting stays set between the two attempts, so that a stop in the gap does not join a
    // thread about to wait on a server again.
    if (connectAndPublish(core.relay, run, connecting, connection, url, error, alt == url)) {
        logEvent("relay connected");
        return true;
    }
    logEvent("relay connect fail: %s", error.c_str());
    // A stop seen after the first attempt skips the second, which could block just as long.
    if (alt == url || run.stopping)
        return false;
    logEvent("relay retry %s", alt.c_str());
    if (connectAndPublish(core.relay, run, connecting, connection, alt, error)) {
        logEvent("relay connected via 127.0.0.1");
        return true;
    }
    logEvent("relay retry fail: %s", error.c_str());
    return false;
}

}  // namespace

void controlSessionMain(CoreRef core, RunRef run, Flag connecting, CastConfig config)
{
    kv::sys::nameThisThread("kv-control");
    WsConnection connection;
    std::string error;
    logEvent("ctl ws connect %s", config.mediaUrl.c_str());
    if (!connectAndPublish(core->control, *run, *connecting, connection, config.mediaUrl, error)) {
        logEvent("ctl ws connect fail: %s", error.c_str());
        return;
    }
    logEvent("ctl ws connected");
    // Sends go through the slot, not straight to the connection, because its lock keeps them apart
    // from a send or close by another thread.
    core->control.send(authMessage(config.mediaToken));
    logEvent("ctl sent websocket/connect");
    connection.receiveLoop([&core](bool binary, WsMessage message) { onControlMessage(*core, binary, message); });
    // Withdrawn before the notice and the close, so that no other thread can reach the connection
    // through the slot while it ends. The object itself is destroyed when this function returns.
    unpublish(core->control, connection);
    logEvent("ctl ws closed");
    noticeLoss(*core, *run, "ctl-closed");
    connection.close();
}

void mediaSessionMain(CoreRef core, RunRef run, Flag connecting, CastConfig config)
{
    kv::sys::nameThisThread("kv-media");
    if (run->stopping || !core->running) {
        // finish() reads the flag under this same lock, so once it is cleared a stop joins this
        // thread instead of detaching it.
        std::lock_guard lock(core->media.mutex);
        *connecting = false;
        return;
    }
    WsConnection connection;
    std::string error;
    logEvent("media ws connect %s", config.mediaUrl.c_str());
    if (!connectAndPublish(core->media, *run, *connecting, connection, config.mediaUrl, error)) {
        logEvent("media ws connect fail: %s", error.c_str());
        return;
    }
    logEvent("media ws connected");
    core->media.send(authMessage(config.mediaToken));
    logEvent("media sent websocket/connect");
    // Once per connection, right after authentication.
    core->media.send(streamRequest(config.width, config.height, config.bps, config.fps, config.gop));
    logEvent("media sent screen/stream why=open %dx%d bps=%u fps=%d gop=%d", config.width, config.height, config.bps,
             config.fps, config.gop);
    connection.receiveLoop(
        [&core](bool binary, WsMessage message) { onMediaMessage(*core, binary, std::move(message)); });
    unpublish(core->media, connection);
    logEvent("media ws closed");
    noticeLoss(*core, *run, "media-closed");
    connection.close();
}

void relaySessionMain(CoreRef core, RunRef run, Flag connecting, std::string url, bool fromShell)
{
    kv::sys::nameThisThread("kv-relay");
    WsConnection connection;
    if (!connectRelay(*core, *run, *connecting, connection, url))
        return;
    logEvent(fromShell ? "relay ready from COPYDATA" : "relay ready (checkbox follows shell/user)");
    // Incoming relay messages are dropped, but the loop is still needed: it holds the thread, and
    // with it the connection, until the socket ends.
    connection.receiveLoop([](bool, WsMessage) {});
    unpublish(core->relay, connection);
    logEvent("relay closed");
    connection.close();
}

}  // namespace kvcast
