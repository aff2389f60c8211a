#include "cast/video/decodeworker.h"

#include "cast/video/clock.h"
#include "cast/video/videopipeline.h"
#include "platform/sys/thread_name.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

namespace kvcast {

namespace {
constexpr std::int64_t kIdrWaitUs = 5000000;  // ask for the stream again while no IDR comes
constexpr std::int64_t kWashCooldownUs = 1000000;
constexpr std::int64_t kStatLineUs = 999999;
constexpr auto kReinitTimeout = std::chrono::seconds(3);
constexpr auto kReinitPoll = std::chrono::milliseconds(10);
}  // namespace

DecodeWorker::DecodeWorker(FrameQueue& queue, const std::atomic<bool>& running, const std::atomic<bool>& streamBusy,
                           Hooks hooks)
    : queue_(queue)
    , running_(running)
    , streamBusy_(streamBusy)
    , hooks_(std::move(hooks))
{
}

// Joining does not stop the loop: running must be cleared and the queue woken beforehand, or this
// blocks.
DecodeWorker::~DecodeWorker()
{
    join();
}

// decodeOne and beginWash load the pointer once and use it to their end. Publishing nullptr does
// not wait for them, so the pipeline has to outlive a call in progress.
void DecodeWorker::publish(VideoPipeline* pipeline)
{
    pipeline_ = pipeline;
}

void DecodeWorker::start()
{
    thread_ = std::thread([this] { decodeWorkerMain(); });
}

void DecodeWorker::join()
{
    if (thread_.joinable())
        thread_.join();
}

void DecodeWorker::log(const char* format, ...)
{
    // Longer lines are cut to 511 characters.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (hooks_.logEvent)
        hooks_.logEvent(line);
}

void DecodeWorker::resendScreenStream()
{
    if (hooks_.resendScreenStream)
        hooks_.resendScreenStream();
}

void DecodeWorker::decodeWorkerMain()
{
    kv::sys::nameThisThread("kv-decode");
    while (running_) {
        const FrameQueue::Popped popped = queue_.popPacket();
        // Looked at before popped.ok, so an overflow is reported and answered even when the pop
        // brought no packet.
        if (popped.overflowDropped > 0) {
            log("queue full dropped=%zu q=%zu await_idr=%d", popped.overflowDropped, popped.queued,
                int(queue_.awaitingIdr()));
            if (popped.needKey) {
                // Starts the wait that the IDR timeout below measures; 0 means that no wait was
                // ever started.
                washStart_ = nowMicros();
                resendScreenStream();
            }
        }
        if (!popped.ok) {
            if (!running_)
                break;
            // Restarting the timer with each request spaces the repeats more than 5 s apart for as
            // long as no IDR arrives.
            if (queue_.awaitingIdr() && washStart_ != 0 && nowMicros() - washStart_ > kIdrWaitUs) {
                log("wash idr timeout q=%zu", popped.queued);
                washStart_ = nowMicros();
                resendScreenStream();
            }
            logStats(popped.queued);
            continue;
        }
        if (popped.resumed) {
            // The log shows -1 when no wash or overflow request came before.
            const long long sinceWash = washStart_ ? (nowMicros() - washStart_) / 1000 : -1;
            log("wash resume dt_ms=%lld dropped=%d q=%zu nal5=%d bytes=%zu", sinceWash, popped.dropped, popped.queued,
                int(popped.packet.hasNal(kNalIdr)), popped.packet.bytes.size());
        }
        decodeOne(popped);
        logStats(popped.queued);
    }
}

void DecodeWorker::decodeOne(const FrameQueue::Popped& popped)
{
    VideoPipeline* pipeline = pipeline_;
    if (!pipeline)
        return;
    const std::uint64_t shownBefore = pipeline->framesShown();
    const std::vector<std::uint8_t>& bytes = popped.packet.bytes;
    const DecodeResult result = pipeline->decode(bytes.data(), bytes.size(), popped.queued == 0);
    // Set on the first frame presented after the flag was cleared (at launch and by every stream
    // restart), not on the pipeline's first frame ever: the count is never reset.
    if (!firstFrameShown && pipeline->framesShown() > shownBefore) {
        firstFrameShown = true;
        log("FIRST_FRAME native hardware=%d name=%s %ux%u", int(pipeline->hardware()), pipeline->name().c_str(),
            unsigned(pipeline->width()), unsigned(pipeline->height()));
        if (hooks_.firstFrameShown)
            hooks_.firstFrameShown();
    }
    if (result == DecodeResult::Accepted)
        publishRate(rate_.onAccepted(nowMicros()));
    const std::string_view reason =
        trigger_.onResult(result, pipeline->framesShown() > 0, popped.packet.hasNal(kNalIdr));
    if (!reason.empty())
        beginWash(reason);
}

void DecodeWorker::publishRate(bool windowClosed)
{
    statGapMs = rate_.gapMs();
    if (!windowClosed)
        return;
    statFps = rate_.fps();
    if (hooks_.statsChanged)
        hooks_.statsChanged();
}

void DecodeWorker::logStats(std::size_t queued)
{
    const std::int64_t now = nowMicros();
    // A stalled stream reads 0 fps and the picture's age, not the figures of its last second.
    if (rate_.onIdle(now))
        publishRate(true);
    if (lastStatLineUs_ != 0 && now - lastStatLineUs_ <= kStatLineUs)
        return;
    lastStatLineUs_ = now;
    log("stat gap_ms=%d fps=%d q=%zu await_idr=%d", statGapMs.load(), statFps.load(), queued,
        int(queue_.awaitingIdr()));
}

void DecodeWorker::beginWash(std::string_view reason)
{
    const bool device = reason == "device";
    // A lost device cannot wait out the cooldown: nothing is shown until it is rebuilt.
    if (!device && nowMicros() < washCooldownUntil_)
        return;
    const int reasonLength = int(reason.size());
    // Applies to a lost device too. Returning here leaves the queue, the decoder and the cooldown
    // untouched.
    if (streamBusy_) {
        log("wash deferred quality busy reason=%.*s", reasonLength, reason.data());
        return;
    }
    // A wash already in progress makes this call return; the flag is released near the end.
    if (washing_.exchange(true))
        return;
    // From here the queue holds out for an IDR, so a freshly reset decoder is not fed pictures
    // that refer to ones it no longer has.
    const std::size_t queued = queue_.beginAwaitIdr();
    log("wash begin reason=%.*s q=%zu", reasonLength, reason.data(), queued);

    bool ok = false;
    std::string error;
    if (VideoPipeline* pipeline = pipeline_) {
        bool rebuild = device || pipeline->deviceLost();
        if (!rebuild) {
            ok = pipeline->resetCodec(error);
            // The reset itself can reveal a lost device. The wash then moves on to a rebuild, and
            // the codec's message is dropped so that the log line shows only the outcome of the
            // rebuild.
            if (!ok && pipeline->deviceLost()) {
                rebuild = true;
                error.clear();
            }
        }
        if (rebuild) {
            // Blocks the decode thread for up to about three seconds, so the UI thread must not
            // wait for the decode thread meanwhile.
            ok = reinitOnUiThread();
            if (!ok)
                error = "reinit failed";
        }
    }
    log("wash reset %s %s", ok ? "ok" : "fail", error.c_str());

    // Comes before the request below, so that the mark is set on what was queued before the answer
    // can arrive. The request is sent even after a failed reset.
    queue_.markNewestAsStale();
    washStart_ = nowMicros();
    resendScreenStream();
    // Counted from the end of the wash, so a slow rebuild does not use up the cooldown.
    washCooldownUntil_ = nowMicros() + kWashCooldownUs;
    washing_ = false;
    queue_.wakeAll();
}

// Asks the UI thread for a rebuild and waits for the answer. False when the request cannot be
// posted, the rebuild fails, the time runs out or the viewer is stopping.
bool DecodeWorker::reinitOnUiThread()
{
    std::uint64_t request = 0;
    {
        std::lock_guard lock(reinitMutex_);
        request = ++reinitRequested_;
        reinitOk_ = false;
    }
    // Called without the mutex, which serveReinit needs in order to store its answer.
    if (!hooks_.postReinit || !hooks_.postReinit(request))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + kReinitTimeout;
    std::unique_lock lock(reinitMutex_);
    while (running_) {
        // An answer that came before the wait began is seen at once, since the condition is
        // checked first. If request 4 timed out and is answered while 5 is pending, 4 != 5 and the
        // wait goes on. The short poll lets the loop notice that running was cleared.
        if (reinitCv_.wait_for(lock, kReinitPoll, [&] { return reinitDone_ == request; }))
            return reinitOk_;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Released so that the log hook does not run under the mutex and hold up serveReinit.
            lock.unlock();
            log("wash reinit timeout");
            return false;
        }
    }
    return false;
}

void DecodeWorker::serveReinit(std::uint64_t request)
{
    bool ok = false;
    std::string error;
    // A missing pipeline is still answered, as a failure, so the decode thread need not wait for
    // its timeout. The rebuild runs outside the mutex.
    if (VideoPipeline* pipeline = pipeline_)
        ok = pipeline->reinitDevice(error);
    else
        error = "no pipeline";
    log("wash reinit device %s %s", ok ? "ok" : "fail", error.c_str());
    {
        std::lock_guard lock(reinitMutex_);
        // Number and result change under one lock, so the waiter never reads the new number with
        // an older result.
        reinitDone_ = request;
        reinitOk_ = ok;
    }
    reinitCv_.notify_all();
}

}  // namespace kvcast
