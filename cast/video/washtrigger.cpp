/*
 * Counts stalls and rejections separately between decode results and names a reason to
 * resynchronise when either count reaches three.
 */
#include "cast/video/washtrigger.h"

namespace kvcast {

std::string_view WashTrigger::onResult(DecodeResult result, bool frameShown, bool packetHasIdr)
{
    switch (result) {
    case DecodeResult::Accepted:
        stalls_ = errors_ = 0;
        return {};
    case DecodeResult::DeviceLost:
        stalls_ = errors_ = 0;
        return "device";
    case DecodeResult::Stalled:
        // Two stalls pass and the third answers "stall"; a result of NothingToDo in between leaves
        // the count as it is.
        if (++stalls_ <= 2)
            return {};
        stalls_ = errors_ = 0;
        return "stall";
    case DecodeResult::Rejected:
        stalls_ = 0;
        if (!frameShown && !packetHasIdr)
            return {};
        if (++errors_ <= 2)
            return {};
        errors_ = 0;
        return "send_packet";
    case DecodeResult::NothingToDo:
        break;
    }
    return {};
}

}  // namespace kvcast
