// The decode thread: pops access units from the frame queue, decodes and presents them, keeps the
// statistics the window shows, and resynchronises ("washes") when decoding goes wrong: the decoder
// is reset (or the device rebuilt on the UI thread), everything up to the next IDR picture is
// dropped and the device is asked for the stream again.
//
// The worker calls back into the rest of the viewer through Hooks, on the decode thread (logEvent
// also on the UI thread, from serveReinit).
#pragma once

#include "cast/video/decoderate.h"
#include "cast/video/framequeue.h"
#include "cast/video/washtrigger.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kvcast {

class VideoPipeline;

class DecodeWorker {
public:
    struct Hooks {
        std::function<void(const std::string& line)> logEvent;
        // Sends the stream request again on the media socket (logs its own outcome).
        std::function<bool()> resendScreenStream;
        // Posts WM_CAST_REINIT carrying the request number to the main window, whose handler calls
        // serveReinit(request); false when there is no main window.
        std::function<bool(std::uint64_t request)> postReinit;
        // The first frame (of this stream) is on screen: repaint the main and the video window.
        std::function<void()> firstFrameShown;
        // A one-second window closed (statFps and statGapMs may have changed): repaint the main
        // window's statistics.
        std::function<void()> statsChanged;
    };

    // running is the process-wide flag; streamBusy is set while a quality change, device switch or
    // reconnect runs (washes are deferred then).
    DecodeWorker(FrameQueue& queue, const std::atomic<bool>& running, const std::atomic<bool>& streamBusy, Hooks hooks);
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    // The pipeline the decode thread uses once it is initialised; nullptr unpublishes.
    void publish(VideoPipeline* pipeline);
    VideoPipeline* pipeline() const { return pipeline_; }

    // Starts the decode thread (decodeWorkerMain); join() waits for it to end after running is
    // cleared and the queue woken.
    void start();
    void join();

    // Decode thread (tests may call it while the thread is not running).
    void beginWash(std::string_view reason);

    // UI thread, on WM_CAST_REINIT: rebuilds the published pipeline's device and hands the result
    // back to the waiting decode thread.
    void serveReinit(std::uint64_t request);

    // Read by the window's painting; firstFrameShown is cleared when a stream restarts.
    std::atomic<int> statGapMs{0};
    std::atomic<int> statFps{0};
    std::atomic<bool> firstFrameShown{false};

private:
    void decodeWorkerMain();
    void decodeOne(const FrameQueue::Popped& popped);
    bool reinitOnUiThread();
    void resendScreenStream();
    // Copies the rate's figures to the statistics; a closed window repaints them.
    void publishRate(bool windowClosed);
    void logStats(std::size_t queued);
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    FrameQueue& queue_;
    const std::atomic<bool>& running_;
    const std::atomic<bool>& streamBusy_;
    const Hooks hooks_;
    std::atomic<VideoPipeline*> pipeline_{nullptr};
    std::thread thread_;

    // Decode thread only.
    WashTrigger trigger_;
    DecodeRate rate_;
    std::int64_t lastStatLineUs_ = 0;
    std::atomic<bool> washing_{false};
    std::int64_t washStart_ = 0;
    std::int64_t washCooldownUntil_ = 0;

    // Hand-over of a device rebuild to the UI thread. Numbered, so that the late answer to a request
    // that was given up on never counts as the answer to a newer one.
    std::mutex reinitMutex_;
    std::condition_variable reinitCv_;
    std::uint64_t reinitRequested_ = 0;
    std::uint64_t reinitDone_ = 0;
    bool reinitOk_ = false;
};

}  // namespace kvcast
