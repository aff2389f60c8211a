#pragma once
// The floor under any software player: libavcodec's send/receive loop over the access units in this
// process, with the decoder set as the viewer sets it (one thread, low delay) and every frame dropped.
// No start-up, probing or output is counted.

#include "access_units.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;

struct BareDecode {
    double cpuSeconds = 0;  // of this process while the loop ran
    std::uint64_t frames = 0;
};

BareDecode bareDecode(const std::vector<AccessUnit>& units);

struct FrameFree {
    void operator()(AVFrame* frame) const;
};
using DecodedFrame = std::unique_ptr<AVFrame, FrameFree>;

// The first `limit` frames of the units, decoded the same way and kept, for timing what follows a decode.
std::vector<DecodedFrame> decodeFrames(const std::vector<AccessUnit>& units, std::size_t limit);
