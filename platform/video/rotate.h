// Quarter turns of 32-bit pixel images.
#pragma once

#include <cstdint>

namespace kv::video {

// Turns src (width x height pixels, srcStride bytes per row) by 270 degrees clockwise into dst,
// which is height pixels wide and width pixels high.
void rotateClockwise270(const std::uint32_t* src, int width, int height, int srcStride, std::uint32_t* dst,
                        int dstStride);

}  // namespace kv::video
