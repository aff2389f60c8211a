// The frame queue between the media socket thread (pushes) and the decode thread (pops).
//
// A deque of MediaPackets under one mutex with one condition variable. While awaitIdr is set (a
// resynchronisation is under way) nothing is released until an IDR picture newer than idrMark has
// arrived; then the packets before it are dropped, except the parameter sets right before it.
//
// The queue is bounded: when the decode thread falls behind and a push goes over the limits, the
// oldest packets are dropped up to the next key unit, since nothing after a dropped picture can be
// decoded without one. When no key unit is left the queue waits for the next IDR (awaitIdr) and
// the next pop reports that a key frame must be asked for.
#pragma once

#include "cast/video/mediapacket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace kvcast {

struct QueueLimits {
    std::size_t maxBytes = 8u << 20;
    std::size_t maxPackets = 240;  // 8 s at 30 frames per second
};

class FrameQueue {
public:
    struct Pushed {
        std::uint64_t seq = 0;
        bool key = false;
    };
    struct Popped {
        bool ok = false;
        MediaPacket packet;
        int dropped = 0;  // packets dropped to reach an IDR (resumed only)
        bool resumed = false;  // the first packet released after awaitIdr
        std::size_t queued = 0;  // packets still waiting after this pop
        // Reported by a pop whether or not it releases a packet: packets dropped at the limits since
        // the last pop, and whether no key unit was left, so that the stream must be asked for one.
        std::size_t overflowDropped = 0;
        bool needKey = false;
    };

    // running is the process-wide flag; a pop returns at once when it is clear.
    explicit FrameQueue(const std::atomic<bool>& running, QueueLimits limits = {});

    // Media thread. Takes the message (move it in to avoid a copy); wakes one waiter.
    Pushed pushPacket(std::vector<std::uint8_t> bytes);

    // Decode thread only. Waits up to the given time for a packet that may be released.
    Popped popPacket(std::chrono::milliseconds wait = std::chrono::milliseconds(50));

    // Resynchronisation: awaitIdr on, idrMark -1; returns the number of packets queued.
    std::size_t beginAwaitIdr();
    // Only packets pushed after this call can end the wait for an IDR.
    void markNewestAsStale();
    bool awaitingIdr() const { return awaitIdr_; }

    void clear();
    void wakeAll();
    std::size_t size() const;

private:
    bool ready() const;
    std::size_t findIdr() const;
    void dropFront(std::size_t count);
    void dropToNextKey();

    const std::atomic<bool>& running_;
    const QueueLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<MediaPacket> packets_;
    std::size_t bytes_ = 0;
    std::uint64_t lastSeq_ = 0;
    std::atomic<bool> awaitIdr_{false};
    std::int64_t idrMark_ = -1;
    std::size_t overflowDropped_ = 0;
    bool needKey_ = false;
};

}  // namespace kvcast
