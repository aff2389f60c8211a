// The viewer's WebSocket sessions, each on a thread of its own: media (stream request out, H.264
// access units in, into the frame queue), control (a second connection to the media URL with the
// same token, for touches) and relay (the group-sync room; only sent to).
//
// Each kind has a published connection under its own lock; every send and close through it holds
// that lock. A socket that closes while the sessions are not being stopped raises the session-taken
// notice once per start.
//
// Stopping never waits on a server: sockets that are up are closed (which ends their receive loops)
// and their threads joined; a thread still in its connect is left to finish alone, and it closes
// whatever it got without publishing it.
#pragma once

#include "cast/session/cast_config.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kvcast {

class FrameQueue;

// Far above any access unit of a phone screen; a peer that sends a bigger message is cut off.
inline constexpr std::size_t kMaxSessionMessage = 16u << 20;

struct SessionHooks {
    // A media or control socket closed while not stopping: first time per start only. Any thread.
    std::function<void()> sessionTaken;
    // Frames presented so far, for the media log lines; may be empty.
    std::function<unsigned()> framesPresented;
};

class CastSessions {
public:
    // queue and running (the process-wide flag) outlive the sessions.
    CastSessions(FrameQueue& queue, const std::atomic<bool>& running, SessionHooks hooks);
    ~CastSessions();  // stops
    CastSessions(const CastSessions&) = delete;
    CastSessions& operator=(const CastSessions&) = delete;

    // startSessions: control, then media, each with its own copy of the configuration; the relay
    // too when the configuration names a relay room and no relay session runs. Call stop() first
    // when sessions were started before.
    void start(const CastConfig& config);
    // stopSessions: with a finger down, the finger lift goes out on control first.
    void stop(bool liftFinger);

    // Relay on and off from the shell: a relay session for this room (nothing when one runs), and
    // its end.
    void startRelay(const std::string& relayUrl, const std::string& relayId);
    void stopRelay();

    // One text message on that session, under its lock; false when it is not connected.
    bool sendControlText(std::string_view text);
    bool sendMediaText(std::string_view text);
    bool sendRelayText(std::string_view text);

    // The stream request again on the media session (the decode thread's resynchronisation).
    bool resendScreenStream(const CastConfig& config);

    bool mediaConnected() const;
    bool controlConnected() const;
    bool relayConnected() const;

    struct Core;

private:
    struct Threads;
    // Under the relay lock.
    void startRelayThread(const std::string& url, bool fromShell);
    void endRelay();

    std::shared_ptr<Core> core_;  // shared with the threads
    std::unique_ptr<Threads> threads_;
};

}  // namespace kvcast
