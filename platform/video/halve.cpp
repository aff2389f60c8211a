/*
 * Shrinks an 8-bit plane to half its width and height, each output being the rounded mean of a 2 x
 * 2 block; SSE2 takes 16 outputs at a time and the scalar loop finishes the row with the same
 * rounding.
 */
#include "platform/video/halve.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv::video {

namespace {

#if defined(__SSE2__)
// Sums of horizontal pairs of bytes, as 16-bit lanes.
inline __m128i pairSums(__m128i bytes)
{
    // Even bytes are masked and odd ones shifted down, so a lane holds at most 255 + 255 = 510.
    const __m128i low = _mm_set1_epi16(0x00FF);
    return _mm_add_epi16(_mm_and_si128(bytes, low), _mm_srli_epi16(bytes, 8));
}

// 16 outputs from 32 samples of each of two rows.
inline void halveSixteen(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* out)
{
    const __m128i two = _mm_set1_epi16(2);
    const auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i first = _mm_add_epi16(pairSums(load(top)), pairSums(load(bottom)));
    __m128i second = _mm_add_epi16(pairSums(load(top + 16)), pairSums(load(bottom + 16)));
    // Four samples sum to at most 1020, and (1020 + 2) >> 2 is 255, so the pack below never
    // clamps.
    first = _mm_srli_epi16(_mm_add_epi16(first, two), 2);
    second = _mm_srli_epi16(_mm_add_epi16(second, two), 2);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
}
#endif

}  // namespace

void halvePlane(const std::uint8_t* src, int srcStride, int width, int height, std::uint8_t* dst, int dstStride)
{
    const int outWidth = (width + 1) / 2;
    const int outHeight = (height + 1) / 2;
    for (int y = 0; y < outHeight; ++y) {
        const std::uint8_t* top = src + std::ptrdiff_t(2 * y) * srcStride;
        // With an odd height the last row is paired with itself.
        const std::uint8_t* bottom = 2 * y + 1 < height ? top + srcStride : top;
        std::uint8_t* out = dst + std::ptrdiff_t(y) * dstStride;
        int x = 0;
#if defined(__SSE2__)
        // For width 35, one round fills outputs 0 to 15; the scalar loop adds 16 and 17, the last
        // reading column 34 twice.
        for (; 2 * x + 32 <= width; x += 16)
            halveSixteen(top + 2 * x, bottom + 2 * x, out + x);
#endif
        for (; x < outWidth; ++x) {
            const int right = 2 * x + 1 < width ? 2 * x + 1 : 2 * x;
            out[x] = std::uint8_t((top[2 * x] + top[right] + bottom[2 * x] + bottom[right] + 2) >> 2);
        }
    }
}

}  // namespace kv::video
