#include "cast/video/decoderate.h"

#include <algorithm>

namespace kvcast {

namespace {
constexpr std::int64_t kWindowUs = 999999;
constexpr std::int64_t kMaxAgeMs = 99999;  // five digits: what the statistics box has room for
}  // namespace

bool DecodeRate::onAccepted(std::int64_t nowUs)
{
    if (lastAcceptedUs_ != 0)
        gapMs_ = int((nowUs - lastAcceptedUs_) / 1000);
    lastAcceptedUs_ = nowUs;
    if (windowStartUs_ == 0)
        windowStartUs_ = nowUs;
    ++windowCount_;
    if (nowUs - windowStartUs_ <= kWindowUs)
        return false;
    closeWindow(nowUs);
    return true;
}

bool DecodeRate::onIdle(std::int64_t nowUs)
{
    if (windowStartUs_ == 0 || nowUs - windowStartUs_ <= kWindowUs)
        return false;
    closeWindow(nowUs);
    gapMs_ = std::max(gapMs_, int(std::min(kMaxAgeMs, (nowUs - lastAcceptedUs_) / 1000)));
    return true;
}

void DecodeRate::closeWindow(std::int64_t nowUs)
{
    fps_ = windowCount_;
    windowCount_ = 0;
    windowStartUs_ = nowUs;
}

}  // namespace kvcast
