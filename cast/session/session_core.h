// What the session threads share with CastSessions. Held by shared pointer: a thread left alone in
// its connect at stop keeps it alive until it ends.
#pragma once

#include "cast/net/ws_connection.h"
#include "cast/session/cast_config.h"
#include "cast/session/cast_sessions.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace kvcast {

// One session kind: its published connection and the lock of every send and close on it.
struct SessionSlot {
    mutable std::mutex mutex;
    WsConnection* connection = nullptr;

    // Under the lock; false when nothing is published.
    bool send(std::string_view text);
    void closePublished();
};

// One start of the sessions (or of the relay alone): stopping ends it, and the session-taken
// notice is raised at most once for it.
struct SessionRun {
    std::atomic<bool> stopping{false};
    std::atomic<bool> sessionTaken{false};
};

// One session thread. connecting is written under the slot's lock, so that stop() knows whether
// joining could wait on a server.
struct SessionThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> connecting;

    // Joins a thread that is past its connect; leaves one that is not to end by itself.
    void finish(const SessionSlot& slot);
};

struct CastSessions::Core {
    Core(FrameQueue& q, const std::atomic<bool>& r, SessionHooks h)
        : queue(q)
        , running(r)
        , hooks(std::move(h))
    {
    }

    FrameQueue& queue;
    const std::atomic<bool>& running;
    const SessionHooks hooks;
    SessionSlot media, control, relay;
    std::atomic<std::uint64_t> binaryMessages{0};  // since launch
};

using CoreRef = std::shared_ptr<CastSessions::Core>;
using RunRef = std::shared_ptr<SessionRun>;
using Flag = std::shared_ptr<std::atomic<bool>>;

void controlSessionMain(CoreRef core, RunRef run, Flag connecting, CastConfig config);
void mediaSessionMain(CoreRef core, RunRef run, Flag connecting, CastConfig config);
// fromShell: started by the shell's relay-on rather than at session start (only the log differs).
void relaySessionMain(CoreRef core, RunRef run, Flag connecting, std::string url, bool fromShell);

// Connects and publishes in the slot unless the run is being stopped. False when the connect failed
// or the run is stopping. connecting is cleared under the slot's lock on success and after a last
// attempt; a caller that will try again keeps it set.
bool connectAndPublish(SessionSlot& slot, const SessionRun& run, std::atomic<bool>& connecting,
                       WsConnection& connection, std::string_view url, std::string& error, bool lastAttempt = true);
void unpublish(SessionSlot& slot, WsConnection& connection);

}  // namespace kvcast
