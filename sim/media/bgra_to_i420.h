#pragma once
// The painted screen (QImage::Format_RGB32, BGRA in memory) to the encoder's planar YUV 4:2:0 at the
// same size: BT.601 limited range, as libswscale converts by default, luma from each pixel and chroma
// from the mean of each 2x2 block. libyuv does it with its SIMD rows.

#include <cstdint>

namespace kvsim {

// width and height even; planes and strides are Y, U, V.
void bgraToI420(const std::uint8_t* bgra, int bgraStride, int width, int height, std::uint8_t* const planes[3],
                const int strides[3]);

}  // namespace kvsim
