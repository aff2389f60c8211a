/*
 * Walks the picture two rows at a time; each pair gives two rows of luma and one row of chroma at
 * half the width. The colours are computed in integers, with weights scaled by 256 and a shift by
 * 8 to undo that.
 */
#include "media/bgra_to_i420.h"

namespace kvsim {

namespace {

// Every sum below stays within 16 bits, so the loops run on eight or sixteen pixels at a time; the
// rows get an AVX2 build too, picked at load time where the processor has it.
#define KV_ROW_CLONES __attribute__((target_clones("avx2", "default")))

// Read as a little-endian word, a pixel has blue in its low byte, then green, then red.
inline std::uint16_t blue(std::uint32_t p)
{
    return std::uint16_t(p & 0xff);
}
inline std::uint16_t green(std::uint32_t p)
{
    return std::uint16_t((p >> 8) & 0xff);
}
inline std::uint16_t red(std::uint32_t p)
{
    return std::uint16_t((p >> 16) & 0xff);
}

KV_ROW_CLONES void lumaRow(const std::uint32_t* __restrict in, std::uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = in[x];
        // White gives 220 * 255 + 128 = 56228, which fits 16 bits only unsigned; shifted it is
        // 219, and plus 16 it is 235. Black gives 16.
        const auto sum = std::uint16_t(66 * red(p) + 129 * green(p) + 25 * blue(p) + 128);
        out[x] = std::uint8_t((sum >> 8) + 16);
    }
}

KV_ROW_CLONES void chromaRow(const std::uint32_t* __restrict top, const std::uint32_t* __restrict bottom,
                             std::uint8_t* __restrict u, std::uint8_t* __restrict v, int halfWidth)
{
    for (int x = 0; x < halfWidth; ++x) {
        const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
        // The 2 rounds the mean to nearest: a sum of 7 gives 9 >> 2 = 2, not 1.
        const auto r = std::int16_t((red(a) + red(b) + red(c) + red(d) + 2) >> 2);
        const auto g = std::int16_t((green(a) + green(b) + green(c) + green(d) + 2) >> 2);
        const auto bl = std::int16_t((blue(a) + blue(b) + blue(c) + blue(d) + 2) >> 2);
        // The weights add up to 0, so a grey block gives 128. Pure blue gives 28688 >> 8 = 112,
        // hence 240.
        u[x] = std::uint8_t((std::int16_t(-38 * r - 74 * g + 112 * bl + 128) >> 8) + 128);
        v[x] = std::uint8_t((std::int16_t(112 * r - 94 * g - 18 * bl + 128) >> 8) + 128);
    }
}

}  // namespace

void bgraToI420(const std::uint8_t* bgra, int bgraStride, int width, int height, std::uint8_t* const planes[3],
                const int strides[3])
{
    // The bound keeps the bottom row inside the picture.
    for (int y = 0; y + 1 < height; y += 2) {
        const auto* top = reinterpret_cast<const std::uint32_t*>(bgra + std::ptrdiff_t(y) * bgraStride);
        const auto* bottom = reinterpret_cast<const std::uint32_t*>(bgra + std::ptrdiff_t(y + 1) * bgraStride);
        lumaRow(top, planes[0] + std::ptrdiff_t(y) * strides[0], width);
        lumaRow(bottom, planes[0] + std::ptrdiff_t(y + 1) * strides[0], width);
        chromaRow(top, bottom, planes[1] + std::ptrdiff_t(y / 2) * strides[1],
                  planes[2] + std::ptrdiff_t(y / 2) * strides[2], width / 2);
    }
}

}  // namespace kvsim
