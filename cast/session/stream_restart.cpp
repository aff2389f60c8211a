/*
 * Rebuilds the running stream on a background thread for a new quality, another device or a
 * reconnect. A request goes through launch, which wins the shared busy flag and counts the thread.
 * The operation then tears the old stream down with resetForRestart, clears the media endpoint and
 * calls startFreshStream, which obtains a new endpoint, publishes it and starts the sessions. That
 * order matters, because startStream sends nothing while an endpoint is still set.
 */
#include "cast/session/stream_restart.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/session/device_commands.h"
#include "cast/session/device_list.h"
#include "cast/session/group_sync.h"
#include "cast/session/stream_control.h"
#include "cast/video/framequeue.h"
#include "platform/sys/thread_name.h"

#include <algorithm>
#include <array>
#include <thread>

namespace kvcast {

namespace win = kv::win;
using namespace std::chrono_literals;

namespace {

constexpr std::array<QualityPreset, kQualityLevelCount> kPresets{{
    {"低清", "低", 1000000, 24},
    {"标清", "中", 1800000, 30},
    {"超清", "高", 2500000, 30},
}};

constexpr int kQualityAttempts = 4;
constexpr int kReconnectAttempts = 4;

// The busy flag, cleared once: where the operation says (before its box), or when it leaves.
class BusyRelease {
public:
    explicit BusyRelease(std::atomic<bool>& busy)
        : m_busy(busy)
    {
    }
    ~BusyRelease() { release(); }
    BusyRelease(const BusyRelease&) = delete;
    BusyRelease& operator=(const BusyRelease&) = delete;
    void release()
    {
        // After release() another operation may win the flag while this one still shows its box;
        // the destructor must not clear it a second time.
        if (!m_released)
            m_busy = false;
        m_released = true;
    }

private:
    std::atomic<bool>& m_busy;
    bool m_released = false;
};

void warn(win::Hwnd window, const char* text)
{
    win::messageBox(window, text, "云机", win::MB_OK | win::MB_ICONWARNING);
}

}  // namespace

const QualityPreset& qualityPreset(int level)
{
    return kPresets[std::size_t(std::clamp(level, 0, kQualityLevelCount - 1))];
}

std::size_t switchTarget(const std::vector<std::string>& ids, const std::string& current, int direction)
{
    const auto found = std::find(ids.begin(), ids.end(), current);
    const long here = found == ids.end() ? 0 : long(found - ids.begin());
    const long count = long(ids.size());
    // In C++ % keeps the sign of its left side, hence the second round: with three ids, position 0
    // and direction -1, -1 % 3 is -1, and adding 3 gives 2, the last entry. An empty list would
    // divide by zero.
    return std::size_t(((here + direction) % count + count) % count);
}

StreamRestarts::StreamRestarts(RestartParts parts)
    : m_parts(std::move(parts))
{
}

void StreamRestarts::setQuality(win::Hwnd window, int level)
{
    level = std::clamp(level, 0, kQualityLevelCount - 1);
    // A level whose restart failed may be chosen again: that retries it.
    if (level == m_qualityLevel.load() && !m_qualityFailed.load()) {
        logEvent("quality already %d", level);
        return;
    }
    launch("quality busy, skip", [this, window, level] { qualityMain(window, level); });
}

void StreamRestarts::switchDevice(win::Hwnd window, int direction)
{
    if (groupSyncFlag()) {
        logEvent("switch blocked while sync on");
        win::messageBox(window, "同步开着时不能换这一路画面", "云机", win::MB_OK | win::MB_ICONINFORMATION);
        return;
    }
    launch("switch busy, skip", [this, window, direction] { switchMain(window, direction); });
}

void StreamRestarts::reconnect(win::Hwnd window)
{
    launch("reconnect busy, skip", [this, window] { reconnectMain(window); });
}

bool StreamRestarts::launch(const char* busyLine, std::function<void()> body)
{
    // Tested and set in one step on the caller's thread, so a second request is turned away even
    // before the first one's thread has begun. The body gives the flag back through its
    // BusyRelease.
    if (m_parts.streamBusy.exchange(true)) {
        logEvent("%s", busyLine);
        return false;
    }
    {
        // Counted before the thread exists; if the thread counted itself, waitIdle could see zero
        // while an operation was about to begin.
        std::lock_guard lock(m_mutex);
        ++m_activeThreads;
    }
    std::thread([this, body = std::move(body)] {
        kv::sys::nameThisThread("kv-restart");
        body();
        // Count and notify happen under the mutex, so waitIdle cannot return before the notify is
        // made; the detached thread uses no member after the unlock.
        std::lock_guard lock(m_mutex);
        --m_activeThreads;
        m_wake.notify_all();
    }).detach();
    return true;
}

bool StreamRestarts::pause(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, wait, [this] { return !stillRunning(); });
    return stillRunning();
}

bool StreamRestarts::waitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // Ends a pause only if the running flag was cleared beforehand, since that is what pause
    // tests. Under the mutex a pause is either already waiting or has yet to test the flag, so the
    // wake is not lost.
    m_wake.notify_all();
    return m_wake.wait_for(lock, limit, [this] { return m_activeThreads == 0; });
}

void StreamRestarts::resetForRestart()
{
    // takeFingerDown may be empty and then counts as no finger; repaintChrome is called unchecked
    // and has to be set.
    m_parts.sessions.stop(m_parts.takeFingerDown && m_parts.takeFingerDown());
    m_parts.queue.clear();
    m_parts.firstFrameShown = false;
    m_parts.repaintChrome();
    std::string ignored;
    stopStream(ignored);
}

bool StreamRestarts::startFreshStream(std::string& error)
{
    // The start fills a private copy; the process-wide configuration gets the endpoint only after
    // success, so a failed attempt leaves it as it was.
    CastConfig config = castConfigCopy();
    if (!startStream(config, error))
        return false;
    if (!stillRunning()) {
        error = "viewer stopping";
        return false;
    }
    takeMediaEndpoint(config);
    m_parts.sessions.start(castConfigCopy());
    return true;
}

void StreamRestarts::qualityMain(win::Hwnd window, int level)
{
    BusyRelease busy(m_parts.streamBusy);
    const QualityPreset& preset = qualityPreset(level);
    // Stored before the restart is known to work. After a failure the level therefore equals the
    // requested one, and m_qualityFailed is what lets setQuality accept it again.
    m_qualityLevel = level;
    updateCastConfig([&preset](CastConfig& config) {
        config.bps = preset.bps;
        config.fps = preset.fps;
        config.gop = kQualityGop;
    });
    logEvent("quality -> %s bps=%u fps=%d gop=%d", preset.logName, preset.bps, preset.fps, kQualityGop);
    if (!stillRunning())
        return;
    resetForRestart();
    clearMediaEndpoint();
    std::string error;
    for (int attempt = 1; attempt <= kQualityAttempts; ++attempt) {
        // 250 ms before the first attempt and 500 ms before each of the other three: 1,750 ms of
        // waiting, requests aside, before the operation gives up.
        if (!pause(attempt == 1 ? 250ms : 500ms))
            return;
        if (attempt > 1) {
            logEvent("quality restart retry %d", attempt);
            std::string ignored;
            stopStream(ignored);
            clearMediaEndpoint();
        }
        if (startFreshStream(error)) {
            m_qualityFailed = false;
            // Released before the repaint, which would otherwise still find the busy flag set. The
            // message's lParam is 0 for success and 1 for failure.
            busy.release();
            m_parts.repaintChrome();
            win::postMessage(window, WM_CAST_QUALITY_DONE, win::WPARAM(level), 0);
            return;
        }
        if (!stillRunning())
            return;
        logEvent("quality restart start failed attempt %d: %s", attempt, error.c_str());
    }
    logLine("quality restart start failed: %s\n", error.c_str());
    m_qualityFailed = true;
    busy.release();
    win::postMessage(window, WM_CAST_QUALITY_DONE, win::WPARAM(level), 1);
}

void StreamRestarts::switchMain(win::Hwnd window, int direction)
{
    BusyRelease busy(m_parts.streamBusy);
    const CastConfig config = castConfigCopy();
    const std::vector<std::string> ids = fetchDeviceIds(config);
    if (!stillRunning())
        return;
    if (ids.empty()) {
        // The box keeps this thread until it is dismissed, so the flag goes back first and other
        // operations can run meanwhile.
        busy.release();
        warn(window, "无法拉取设备列表");
        return;
    }
    const std::string next = ids[switchTarget(ids, config.sbid, direction)];
    if (next == config.sbid) {
        busy.release();
        win::messageBox(window, "没有可切换的其它设备", "云机", win::MB_OK);
        return;
    }
    logEvent("switch %s -> %s", config.sbid.c_str(), next.c_str());
    resetForRestart();  // the stop still names the old device
    if (!pause(200ms))
        return;
    // Id and endpoint change in one update. With the old endpoint left in place startStream would
    // send nothing, and the sessions would start with the old device's endpoint.
    updateCastConfig([&next](CastConfig& c) {
        c.sbid = next;
        c.mediaUrl.clear();
        c.mediaToken.clear();
    });
    // The title follows the device the configuration names, which the menus now act on.
    win::postMessage(window, WM_CAST_DEVICE_CHANGED, 0, 0);
    std::string error;
    if (startFreshStream(error)) {
        busy.release();
        m_parts.repaintChrome();
        return;
    }
    if (!stillRunning())
        return;
    logLine("switch start failed: %s\n", error.c_str());
    busy.release();
    warn(window, "切换失败，请重试");
}

void StreamRestarts::reconnectMain(win::Hwnd window)
{
    BusyRelease busy(m_parts.streamBusy);
    logEvent("reconnect_stream_async: notify server to kill tazul");
    sendDeviceCommand(castConfigCopy(), "reconnect");  // this device only, whatever the sync
    if (!stillRunning())
        return;
    resetForRestart();
    if (!pause(2200ms))
        return;
    clearMediaEndpoint();
    std::string error;
    // The endpoint needs no clearing between attempts, because a failed startFreshStream leaves
    // the configuration alone. The pause follows the last failure too, so the box comes after at
    // least 2.2 + 4 x 1 = 6.2 seconds of waiting.
    for (int attempt = 1; attempt <= kReconnectAttempts; ++attempt) {
        if (startFreshStream(error)) {
            busy.release();
            m_parts.repaintChrome();
            logEvent("reconnect_stream_async: done");
            return;
        }
        if (!stillRunning())
            return;
        logEvent("reconnect retry %d: %s", attempt, error.c_str());
        if (!pause(1000ms))
            return;
    }
    logLine("reconnect failed: %s\n", error.c_str());
    busy.release();
    warn(window, "重连失败，真机可能仍在重启，请稍后重试。");
}

}  // namespace kvcast
