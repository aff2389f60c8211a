// One binary media message on its way from the media socket to the decoder.
#pragma once

#include "cast/video/nalscan.h"

#include <cstdint>
#include <vector>

namespace kvcast {

struct MediaPacket {
    std::vector<std::uint8_t> bytes;  // the message unchanged (Annex B H.264, one access unit)
    bool key = false;  // holds an IDR slice or an SPS
    std::uint64_t seq = 0;  // 1 for the first packet pushed since launch, then +1 per packet
    std::uint32_t nalTypes = 0;  // nalTypeMask of bytes, scanned once when pushed
    std::int64_t queuedUs = 0;  // nowMicros() when pushed: how long a packet waited is measurable

    bool hasNal(int type) const { return hasNalType(nalTypes, type); }
};

}  // namespace kvcast
