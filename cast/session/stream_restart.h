// The three operations that restart the whole stream: a quality change, a switch to the previous or
// next device of the account, and a reconnect (the device's stream component restarted first). Each
// runs on a thread of its own; one busy flag lets only one run at a time, and while it is set the
// quality chip shows "…" and the decoder defers its washes.
//
// An operation thread leaves as soon as the viewer stops running (checked after every wait and
// before every step); the shutdown waits for it before it tears the sessions down.
#pragma once

#include "cast/session/cast_sessions.h"
#include "platform/win/win.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kvcast {

class FrameQueue;

struct QualityPreset {
    const char* name;  // the chip's and the menu's
    const char* logName;
    std::uint32_t bps;
    int fps;
};
constexpr int kQualityLevelCount = 3;
constexpr int kQualityGop = 100000;
const QualityPreset& qualityPreset(int level);

// The index a switch moves to: from the current id's position (the first entry when it is not in
// the list) by direction, wrapping at both ends. The list is not empty.
std::size_t switchTarget(const std::vector<std::string>& ids, const std::string& current, int direction);

// What a restart works on.
struct RestartParts {
    FrameQueue& queue;
    CastSessions& sessions;
    std::atomic<bool>& streamBusy;
    std::atomic<bool>& firstFrameShown;
    const std::atomic<bool>& running;
    // Clears the finger and says whether one was down (the stop lifts it). Any thread.
    std::function<bool()> takeFingerDown;
    // Repaints the title strip and the side column. Any thread.
    std::function<void()> repaintChrome;
};

class StreamRestarts {
public:
    explicit StreamRestarts(RestartParts parts);

    // The level the quality chip shows: 1 at start, whatever --bps and --fps say.
    int qualityLevel() const { return m_qualityLevel.load(); }

    // UI thread. Each is skipped (and logged) while another runs.
    void setQuality(kv::win::Hwnd window, int level);
    // Refused while group sync is on.
    void switchDevice(kv::win::Hwnd window, int direction);
    void reconnect(kv::win::Hwnd window);

    // Shutdown: wakes an operation in a wait and waits up to the limit for it to leave; false when it
    // was still running then.
    bool waitIdle(std::chrono::milliseconds limit);

private:
    void qualityMain(kv::win::Hwnd window, int level);
    void switchMain(kv::win::Hwnd window, int direction);
    void reconnectMain(kv::win::Hwnd window);

    // Wins the busy flag and starts body on a thread that clears the flag when it ends; false
    // (nothing started) when an operation runs.
    bool launch(const char* busyLine, std::function<void()> body);
    // Sleeps, waking early when the viewer stops; false when it stopped.
    bool pause(std::chrono::milliseconds wait);
    bool stillRunning() const { return m_parts.running.load(); }
    // Stops the sessions, empties the queue, shows the connecting state again and stops the stream at
    // the backend, in that order: units of the old stream cannot end the connecting state.
    void resetForRestart();
    // One start of a fresh stream with the configuration as it is now; the sessions follow.
    bool startFreshStream(std::string& error);

    RestartParts m_parts;
    std::atomic<int> m_qualityLevel{1};
    std::atomic<bool> m_qualityFailed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_activeThreads = 0;  // operation threads that have not left yet (one may still show its box)
};

}  // namespace kvcast
