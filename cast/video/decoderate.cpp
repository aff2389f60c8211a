/*
 * Derives the packet gap and the packets per second from decode times, with 0 meaning that no time
 * was recorded yet.
 */
#include "cast/video/decoderate.h"

namespace kvcast {

bool DecodeRate::onAccepted(std::int64_t nowUs)
{
    if (lastAcceptedUs_ != 0)
        gapMs_ = int((nowUs - lastAcceptedUs_) / 1000);
    lastAcceptedUs_ = nowUs;
    if (windowStartUs_ == 0)
        windowStartUs_ = nowUs;
    ++windowCount_;
    // With a start at 5000000, a packet at 5999999 keeps the window open and one at 6000000 closes
    // it; the closing packet is counted in the old window, not the new one.
    if (nowUs - windowStartUs_ <= 999999)
        return false;
    fps_ = windowCount_;
    windowCount_ = 0;
    windowStartUs_ = nowUs;
    return true;
}

}  // namespace kvcast
