#pragma once
// The floor under any software player: libavcodec's send/receive loop over the access units in this
// process, with the decoder set as the viewer sets it (one thread, low delay) and every frame dropped.
// No start-up, probing or output is counted.

#include "access_units.h"

#include <cstdint>
#include <vector>

struct BareDecode {
    double cpuSeconds = 0;  // of this process while the loop ran
    std::uint64_t frames = 0;
};

BareDecode bareDecode(const std::vector<AccessUnit>& units);
