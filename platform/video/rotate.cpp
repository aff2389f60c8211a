#include "platform/video/rotate.h"

#include <algorithm>

namespace kv::video {

namespace {
// Square tiles keep both the rows read and the rows written in cache.
constexpr int kTile = 32;

inline const std::uint32_t* row(const std::uint32_t* base, int stride, int y)
{
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(base)
                                                  + std::ptrdiff_t(y) * stride);
}

inline std::uint32_t* row(std::uint32_t* base, int stride, int y)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(base) + std::ptrdiff_t(y) * stride);
}
}  // namespace

// The source pixel (x, y) lands at (y, width - 1 - x): the right-hand column becomes the top row.
void rotateClockwise270(const std::uint32_t* src, int width, int height, int srcStride, std::uint32_t* dst,
                        int dstStride)
{
    for (int ty = 0; ty < height; ty += kTile) {
        const int yEnd = std::min(ty + kTile, height);
        for (int tx = 0; tx < width; tx += kTile) {
            const int xEnd = std::min(tx + kTile, width);
            for (int x = tx; x < xEnd; ++x) {
                std::uint32_t* out = row(dst, dstStride, width - 1 - x);
                for (int y = ty; y < yEnd; ++y)
                    out[y] = row(src, srcStride, y)[x];
            }
        }
    }
}

}  // namespace kv::video
