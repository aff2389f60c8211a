// The 2:1 pre-shrink of 8-bit picture planes: each output sample is the rounded mean of a 2 x 2
// block, sixteen at a time with SSE2. A frame shown at half its size or less is halved this way
// before libswscale, which then filters a quarter of the samples; the box mean is also the filter a
// shrink by two wants.
#pragma once

#include <cstdint>

namespace kv::video {

// Writes (width + 1) / 2 x (height + 1) / 2 samples to dst; the last column or row of an odd-sized
// plane is paired with itself.
void halvePlane(const std::uint8_t* src, int srcStride, int width, int height, std::uint8_t* dst, int dstStride);

}  // namespace kv::video
