// Real H.264 for the video tests: libx264 through libavcodec with the stream's settings (zero
// latency, no B-frames, an IDR only when asked for, parameter sets before every IDR), one access
// unit per packet in Annex B form.
#pragma once

#include "tests/support/video/yuvframe.h"

#include <cstdint>
#include <vector>

struct AVCodecContext;

namespace kvtest {

using Unit = std::vector<std::uint8_t>;

class ClipEncoder {
public:
    ClipEncoder(int width, int height);
    ~ClipEncoder();
    ClipEncoder(const ClipEncoder&) = delete;
    ClipEncoder& operator=(const ClipEncoder&) = delete;

    bool isOpen() const { return ctx_ != nullptr; }
    // The access unit of one picture; the first is always an IDR.
    Unit encode(const Yuv& colour, bool idr = false, bool marker = false);

private:
    AVCodecContext* ctx_ = nullptr;
    std::int64_t pts_ = 0;
};

// The NAL units of an access unit, each with its start code.
std::vector<Unit> splitNalUnits(const Unit& unit);

}  // namespace kvtest
