/*
 * Starts, feeds and ends the media, control and relay threads. Each thread gets a shared reference
 * to the core, a run object that carries the stop flag, and a connecting flag of its own. Sends go
 * through the connection published in the core, and stopping sets the flag, closes that connection
 * and then finishes the thread. The relay has its own run and lock, so it can come and go while
 * media and control carry on.
 */
#include "cast/session/cast_sessions.h"

#include "cast/session/cast_log.h"
#include "cast/session/relay_url.h"
#include "cast/session/session_core.h"
#include "cast/session/session_messages.h"

#include <cassert>

namespace kvcast {

// The threads of the current start. Media and control are driven from one thread at a time (the
// UI thread, or a worker that restarts the stream); the relay is also handed over by the shell's
// relay states on a thread of their own, so its part is under relayMutex.
struct CastSessions::Threads {
    SessionThread control, media, relay;
    RunRef run;  // media and control
    RunRef relayRun;  // the relay has its own: the shell turns it off without touching the others
    std::mutex relayMutex;
};

namespace {

// Starts out true, before the thread exists, so a check made right after the start does not take
// the new thread for one that has ended.
Flag connectingFlag()
{
    return std::make_shared<std::atomic<bool>>(true);
}

bool running(const SessionThread& t)
{
    // Joinable stays true after the thread's function returns, until it is joined or detached.
    // True here therefore means not yet collected, not necessarily still working.
    return t.thread.joinable();
}

}  // namespace

CastSessions::CastSessions(FrameQueue& queue, const std::atomic<bool>& running, SessionHooks hooks)
    : core_(std::make_shared<Core>(queue, running, std::move(hooks)))
    , threads_(std::make_unique<Threads>())
{
}

CastSessions::~CastSessions()
{
    stop(false);
}

void CastSessions::start(const CastConfig& config)
{
    // Assigning over a std::thread that is still joinable terminates the process, hence the stop()
    // before a second start.
    assert(!running(threads_->control) && !running(threads_->media));
    // A new run for each start: a thread left over from an earlier one keeps its own run, whose
    // stop flag stays set.
    threads_->run = std::make_shared<SessionRun>();
    threads_->control.connecting = connectingFlag();
    threads_->control.thread =
        std::thread(controlSessionMain, core_, threads_->run, threads_->control.connecting, config);
    threads_->media.connecting = connectingFlag();
    threads_->media.thread = std::thread(mediaSessionMain, core_, threads_->run, threads_->media.connecting, config);
    const std::string relay = relayUrlWithId(config.relayUrl, config.relayId);
    std::lock_guard lock(threads_->relayMutex);
    // A relay the shell already started is kept, even if the configuration names another room.
    if (!relay.empty() && !running(threads_->relay))
        startRelayThread(relay, false);
}

void CastSessions::startRelayThread(const std::string& url, bool fromShell)
{
    threads_->relayRun = std::make_shared<SessionRun>();
    threads_->relay.connecting = connectingFlag();
    threads_->relay.thread =
        std::thread(relaySessionMain, core_, threads_->relayRun, threads_->relay.connecting, url, fromShell);
}

void CastSessions::startRelay(const std::string& relayUrl, const std::string& relayId)
{
    const std::string url = relayUrlWithId(relayUrl, relayId);
    std::lock_guard lock(threads_->relayMutex);
    if (url.empty() || relayConnected())
        return;
    // A relay thread that already ended (its connect failed, or the room closed) is collected first.
    if (running(threads_->relay)) {
        bool stillConnecting = false;
        {
            // Held only for this read. endRelay() below closes the published connection, and such
            // closes take this lock too.
            std::lock_guard lock(core_->relay.mutex);
            stillConnecting = threads_->relay.connecting->load();
        }
        // A thread still in its connect counts as a running session, so this request is dropped.
        if (stillConnecting)
            return;
        endRelay();
    }
    startRelayThread(url, true);
}

void CastSessions::stopRelay()
{
    std::lock_guard lock(threads_->relayMutex);
    endRelay();
}

void CastSessions::endRelay()
{
    // Null until a relay has been started, since stop() comes through here either way.
    if (threads_->relayRun)
        threads_->relayRun->stopping = true;
    core_->relay.closePublished();
    threads_->relay.finish(core_->relay);
}

void CastSessions::stop(bool liftFinger)
{
    // Set before the sockets close, because a media or control socket closing without it counts as
    // taken by someone else. The run is null when the destructor follows no start().
    if (threads_->run)
        threads_->run->stopping = true;
    // The lift needs the published connection, so it must go out before the closes below.
    if (liftFinger)
        sendControlText(touchMessage("touch/up", 0, 0));
    // Both sockets are closed before either thread is finished, so the two receive loops can wind
    // down at the same time.
    core_->media.closePublished();
    core_->control.closePublished();
    threads_->media.finish(core_->media);
    threads_->control.finish(core_->control);
    stopRelay();
}

bool CastSessions::sendControlText(std::string_view text)
{
    return core_->control.send(text);
}

bool CastSessions::sendMediaText(std::string_view text)
{
    return core_->media.send(text);
}

bool CastSessions::sendRelayText(std::string_view text)
{
    return core_->relay.send(text);
}

bool CastSessions::resendScreenStream(const CastConfig& config)
{
    const std::string request = streamRequest(config.width, config.height, config.bps, config.fps, config.gop);
    // Held from the test to the end of the send, so the connection cannot be withdrawn or used by
    // another sender in between.
    std::lock_guard lock(core_->media.mutex);
    if (!core_->media.connection) {
        logEvent("wash resent screen/stream fail media-down");
        return false;
    }
    std::string error;
    if (!core_->media.connection->sendText(request, error)) {
        logEvent("wash resent screen/stream fail %s", error.c_str());
        return false;
    }
    logEvent("wash resent screen/stream %dx%d bps=%u fps=%d gop=%d", config.width, config.height, config.bps,
             config.fps, config.gop);
    return true;
}

// A snapshot that may be outdated once the lock is released, so senders rely on their own result
// instead.
bool CastSessions::mediaConnected() const
{
    std::lock_guard lock(core_->media.mutex);
    return core_->media.connection != nullptr;
}

bool CastSessions::controlConnected() const
{
    std::lock_guard lock(core_->control.mutex);
    return core_->control.connection != nullptr;
}

bool CastSessions::relayConnected() const
{
    std::lock_guard lock(core_->relay.mutex);
    return core_->relay.connection != nullptr;
}

}  // namespace kvcast
