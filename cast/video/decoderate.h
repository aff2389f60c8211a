// The figures the statistics box shows: the gap between the last two decoded packets and the
// packets decoded in the last complete second.
#pragma once

#include <cstdint>

namespace kvcast {

class DecodeRate {
public:
    // A packet was decoded at the given time; true when a one-second window closed and fps changed.
    bool onAccepted(std::int64_t nowUs);
    // Nothing decoded now: true when the open window's second is over, which closes it (a window
    // without a packet gives 0); the gap then counts at least the time since the last packet, the
    // age of the picture on screen (up to 99,999 ms).
    bool onIdle(std::int64_t nowUs);

    int gapMs() const { return gapMs_; }
    int fps() const { return fps_; }

private:
    void closeWindow(std::int64_t nowUs);

    std::int64_t lastAcceptedUs_ = 0;
    std::int64_t windowStartUs_ = 0;
    int windowCount_ = 0;
    int gapMs_ = 0;
    int fps_ = 0;
};

}  // namespace kvcast
