/*
 * Carries media packets from a pushing thread to a popping one and decides what to discard when
 * the popping side falls behind. A push scans and stamps the packet before taking the lock, then
 * numbers and queues it under the lock and trims the queue if a limit is exceeded. A pop sleeps on
 * the condition variable until the shared predicate holds, then releases the front packet,
 * skipping ahead first if an IDR is awaited.
 */
#include "cast/video/framequeue.h"

#include "cast/video/clock.h"

#include <utility>

namespace kvcast {

namespace {
constexpr std::size_t kNone = std::size_t(-1);
}

FrameQueue::FrameQueue(const std::atomic<bool>& running, QueueLimits limits)
    : running_(running)
    , limits_(limits)
{
}

FrameQueue::Pushed FrameQueue::pushPacket(std::vector<std::uint8_t> bytes)
{
    MediaPacket packet;
    packet.queuedUs = nowMicros();
    packet.nalTypes = nalTypeMask(bytes.data(), bytes.size());
    packet.key = isKeyMask(packet.nalTypes);
    packet.bytes = std::move(bytes);
    Pushed pushed;
    pushed.key = packet.key;
    {
        std::lock_guard lock(mutex_);
        packet.seq = ++lastSeq_;
        pushed.seq = packet.seq;
        bytes_ += packet.bytes.size();
        packets_.push_back(std::move(packet));
        if (bytes_ > limits_.maxBytes || packets_.size() > limits_.maxPackets)
            dropToNextKey();
    }
    wake_.notify_one();
    return pushed;
}

void FrameQueue::dropFront(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The size is read from the packet itself, so it must be subtracted before the pop; bytes_
        // stays the sum of the queued sizes.
        bytes_ -= packets_.front().bytes.size();
        packets_.pop_front();
    }
}

void FrameQueue::dropToNextKey()
{
    std::size_t dropped = 0;
    std::uint64_t lastDropped = 0;
    // The front goes even when it is a key unit, otherwise a queue starting with one would not
    // shrink. With seq 4 to 12 queued and key units at 4 and 9, packets 4 to 8 go and 9 becomes
    // the front.
    do {
        lastDropped = packets_.front().seq;
        dropFront(1);
        ++dropped;
    } while (!packets_.empty() && !packets_.front().key);
    overflowDropped_ += dropped;
    if (packets_.empty()) {
        awaitIdr_ = true;
        idrMark_ = std::int64_t(lastDropped);
        needKey_ = true;
    }
}

std::size_t FrameQueue::findIdr() const
{
    for (std::size_t i = 0; i < packets_.size(); ++i) {
        const MediaPacket& packet = packets_[i];
        if (std::int64_t(packet.seq) > idrMark_ && packet.hasNal(kNalIdr))
            return i;
    }
    return kNone;
}

bool FrameQueue::ready() const
{
    // Counts as ready so that a sleeping pop ends early; popPacket tests the flag again and
    // releases nothing.
    if (!running_)
        return true;
    if (awaitIdr_)
        return findIdr() != kNone;
    return !packets_.empty();
}

FrameQueue::Popped FrameQueue::popPacket(std::chrono::milliseconds wait)
{
    Popped popped;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, wait, [this] { return ready(); });
    popped.queued = packets_.size();
    // Taken before the early returns, so a pop that times out still delivers the report, and each
    // drop is reported once.
    popped.overflowDropped = std::exchange(overflowDropped_, 0);
    popped.needKey = std::exchange(needKey_, false);
    if (!running_)
        return popped;
    std::size_t first = 0;
    if (awaitIdr_) {
        const std::size_t idr = findIdr();
        if (idr == kNone)
            return popped;
        // Keep the parameter sets that arrived just before the IDR, newer than the mark.
        first = idr;
        // With the mark at 6 and a queue of 7 slice, 8 SPS, 9 PPS, 10 IDR, first moves from 3 back
        // to 1: only 7 is dropped and 8 is released now.
        while (first > 0) {
            const MediaPacket& before = packets_[first - 1];
            if (std::int64_t(before.seq) <= idrMark_ || !(before.hasNal(kNalSps) || before.hasNal(kNalPps)))
                break;
            --first;
        }
        dropFront(first);
        popped.dropped = int(first);
        popped.resumed = true;
        awaitIdr_ = false;
    } else if (packets_.empty()) {
        return popped;
    }
    bytes_ -= packets_.front().bytes.size();
    popped.packet = std::move(packets_.front());
    packets_.pop_front();
    popped.ok = true;
    popped.queued = packets_.size();
    return popped;
}

std::size_t FrameQueue::beginAwaitIdr()
{
    std::lock_guard lock(mutex_);
    awaitIdr_ = true;
    idrMark_ = -1;
    return packets_.size();
}

void FrameQueue::markNewestAsStale()
{
    std::lock_guard lock(mutex_);
    idrMark_ = std::int64_t(lastSeq_);
}

void FrameQueue::clear()
{
    std::lock_guard lock(mutex_);
    packets_.clear();
    bytes_ = 0;
}

void FrameQueue::wakeAll()
{
    // Taking the mutex orders the wake after any waiter's predicate check.
    {
        std::lock_guard lock(mutex_);
    }
    wake_.notify_all();
}

std::size_t FrameQueue::size() const
{
    std::lock_guard lock(mutex_);
    return packets_.size();
}

}  // namespace kvcast
