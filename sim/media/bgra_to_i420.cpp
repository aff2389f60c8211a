#include "media/bgra_to_i420.h"

#include <libyuv/convert.h>

namespace kvsim {

void bgraToI420(const std::uint8_t* bgra, int bgraStride, int width, int height, std::uint8_t* const planes[3],
                const int strides[3])
{
    // libyuv's "ARGB" is the word 0xAARRGGBB, which is BGRA in memory.
    libyuv::ARGBToI420(bgra, bgraStride, planes[0], strides[0], planes[1], strides[1], planes[2], strides[2], width,
                       height);
}

}  // namespace kvsim
