#include "platform/video/yuv420_to_bgra.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kv::video {

namespace {

// Blended rows carry 64 per source unit: rows A and B weighted 64 - w and w, where along a folded axis
// A and B are each the mean of a pair of rows. Folding across sums pairs of samples, so 128 per unit.
constexpr int kBlendShift = 6;
static_assert(1 << kBlendShift == Yuv420ToBgra::kWeightOne);

// Samples after the end of a blended line that the vector loops may read.
constexpr int kPadding = 64;

// The taps across take the same weights as the blend down.
int acrossShift(bool folded)
{
    return 2 * kBlendShift + (folded ? 1 : 0);
}

// The rows one output row blends: a0 and a1 averaged as A, b0 and b1 as B (a row twice where the axis
// is not folded).
struct Rows {
    const std::uint8_t* a0;
    const std::uint8_t* a1;
    const std::uint8_t* b0;
    const std::uint8_t* b1;
    int weightA;
    int weightB;
};

inline std::int16_t blendAt(const Rows& r, int x)
{
    return std::int16_t(((r.a0[x] + r.a1[x] + 1) >> 1) * r.weightA + ((r.b0[x] + r.b1[x] + 1) >> 1) * r.weightB);
}

// Sample k of a blended line on the axis's grid.
inline int gridAt(const std::int16_t* line, bool folded, int k)
{
    return folded ? line[2 * k] + line[2 * k + 1] : line[k];
}

void sampleAcross(const std::int16_t* line, const Yuv420ToBgra::Axis& axis, std::uint8_t* out, int from)
{
    const int shift = acrossShift(axis.folded);
    const std::int32_t* first = axis.first.data();
    const std::int32_t* weights = axis.weights.data();
    for (int i = from; i < axis.to; ++i) {
        const int sum = gridAt(line, axis.folded, first[i]) * (weights[i] & 0xffff)
            + gridAt(line, axis.folded, first[i] + 1) * (weights[i] >> 16);
        out[i] = std::uint8_t((sum + (1 << (shift - 1))) >> shift);
    }
}

void scaleRowPlain(const Rows& rows, const Yuv420ToBgra::Axis& across, std::int16_t* blend, std::uint8_t* out)
{
    for (int x = 0; x < across.from; ++x)
        blend[x] = blendAt(rows, x);
    blend[across.from] = blend[across.from - 1];  // an odd last sample pairs with itself
    sampleAcross(blend, across, out, 0);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline __m256i load(const void* p)
{
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void store(void* p, __m256i v)
{
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// The same arithmetic 32 source and 8 output samples at a time. Across, each output's two grid
// samples become one 32-bit word, from which madd makes the weighted sum; where eight outputs reach
// at most sixteen words (axis.narrow) the words are picked from two loads, otherwise gathered.
__attribute__((target("avx2"))) void scaleRowAvx2(const Rows& rows, const Yuv420ToBgra::Axis& across,
                                                  std::int16_t* blend, std::int32_t* words, std::uint8_t* out)
{
    const int width = across.from;
    const __m256i weights = _mm256_set1_epi16(std::int16_t(rows.weightA | rows.weightB << 8));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        // The lane order that makes the byte interleave below come out in sample order.
        const __m256i a = _mm256_permute4x64_epi64(_mm256_avg_epu8(load(rows.a0 + x), load(rows.a1 + x)), 0xD8);
        const __m256i b = _mm256_permute4x64_epi64(_mm256_avg_epu8(load(rows.b0 + x), load(rows.b1 + x)), 0xD8);
        store(blend + x, _mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), weights));
        store(blend + x + 16, _mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), weights));
    }
    for (; x < width; ++x)
        blend[x] = blendAt(rows, x);
    blend[width] = blend[width - 1];

    const int grid = across.folded ? (width + 1) / 2 : width;
    if (across.folded) {
        const __m256i ones = _mm256_set1_epi16(1);
        for (int k = 0; k < grid; k += 8) {
            const __m256i here = _mm256_madd_epi16(load(blend + 2 * k), ones);
            const __m256i next = _mm256_madd_epi16(load(blend + 2 * k + 2), ones);
            store(words + k, _mm256_or_si256(here, _mm256_slli_epi32(next, 16)));
        }
    } else {
        for (int k = 0; k < grid; k += 8) {
            const __m256i here = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blend + k)));
            const __m256i next =
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blend + k + 1)));
            store(words + k, _mm256_or_si256(here, _mm256_slli_epi32(next, 16)));
        }
    }

    const int shift = acrossShift(across.folded);
    const __m256i round = _mm256_set1_epi32(1 << (shift - 1));
    const __m256i seven = _mm256_set1_epi32(7);
    const std::int32_t* first = across.first.data();
    int i = 0;
    for (; i + 8 <= across.to; i += 8) {
        const __m256i at = load(first + i);
        __m256i pairs;
        if (across.narrow) {
            const std::int32_t* base = words + first[i];
            const __m256i offset = _mm256_sub_epi32(at, _mm256_set1_epi32(first[i]));
            const __m256i low = _mm256_permutevar8x32_epi32(load(base), offset);
            const __m256i high = _mm256_permutevar8x32_epi32(load(base + 8), offset);
            pairs = _mm256_blendv_epi8(low, high, _mm256_cmpgt_epi32(offset, seven));
        } else {
            pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(words), at, 4);
        }
        const __m256i sums = _mm256_madd_epi16(pairs, load(across.weights.data() + i));
        const __m256i scaled = _mm256_srai_epi32(_mm256_add_epi32(sums, round), shift);
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(scaled), _mm256_extracti128_si256(scaled, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(packed, packed));
    }
    sampleAcross(blend, across, out, i);
}
#endif

// YUV to full-range RGB in 16-bit fixed point, as the vector path computes it: luma and chroma are
// scaled up to fill 16 bits, multiplied by coefficients of 14 (luma) or 13 (chroma) fractional bits
// with a rounded high half, and the sums keep 6 fractional bits.
struct Coefficients {
    int lumaOffset = 0;
    int luma = 0;
    int redV = 0;
    int greenU = 0;
    int greenV = 0;
    int blueU = 0;
};

constexpr int kLumaUp = 7;
constexpr int kChromaUp = 8;
constexpr int kSumShift = 6;

Coefficients coefficientsOf(YuvMatrix m, bool fullRange)
{
    const double lumaScale = fullRange ? 1.0 : 255.0 / 219.0;
    const double chromaScale = fullRange ? 1.0 : 255.0 / 224.0;
    const double kg = 1.0 - m.kr - m.kb;
    const auto fixed = [](double v, int bits) { return int(std::lround(v * (1 << bits))); };
    return {.lumaOffset = fullRange ? 0 : 16,
            .luma = fixed(lumaScale, 14),
            .redV = fixed(2.0 * (1.0 - m.kr) * chromaScale, 13),
            .greenU = fixed(2.0 * m.kb * (1.0 - m.kb) / kg * chromaScale, 13),
            .greenV = fixed(2.0 * m.kr * (1.0 - m.kr) / kg * chromaScale, 13),
            .blueU = fixed(2.0 * (1.0 - m.kb) * chromaScale, 13)};
}

// The rounded high half of a 16 x 16-bit product, as pmulhrsw.
inline int mulHighRounded(int a, int b)
{
    return (a * b + (1 << 14)) >> 15;
}

inline std::uint32_t clampByte(int sum)
{
    return std::uint32_t(std::clamp((sum + (1 << (kSumShift - 1))) >> kSumShift, 0, 255));
}

// The chroma part of a pixel's red, green and blue.
struct ChromaTerms {
    int red;
    int green;
    int blue;
};

inline ChromaTerms chromaTerms(std::uint8_t u, std::uint8_t v, const Coefficients& c)
{
    const int cu = (u - 128) << kChromaUp, cv = (v - 128) << kChromaUp;
    return {mulHighRounded(cv, c.redV), -mulHighRounded(cu, c.greenU) - mulHighRounded(cv, c.greenV),
            mulHighRounded(cu, c.blueU)};
}

inline std::uint32_t bgra(std::uint8_t luma, const ChromaTerms& t, const Coefficients& c)
{
    const int y = mulHighRounded((luma - c.lumaOffset) << kLumaUp, c.luma);
    return 0xff000000u | clampByte(y + t.red) << 16 | clampByte(y + t.green) << 8 | clampByte(y + t.blue);
}

// Two output rows that share one chroma row, from pixel 2 * pair on, in pairs of pixels that share a
// chroma sample; an odd last pixel has a sample of its own.
void toBgraPlain(const std::uint8_t* top, const std::uint8_t* bottom, const std::uint8_t* u, const std::uint8_t* v,
                 const Coefficients& c, std::uint32_t* topOut, std::uint32_t* bottomOut, int width, int pair)
{
    for (int k = pair; k < width / 2; ++k) {
        const ChromaTerms t = chromaTerms(u[k], v[k], c);
        topOut[2 * k] = bgra(top[2 * k], t, c);
        topOut[2 * k + 1] = bgra(top[2 * k + 1], t, c);
        bottomOut[2 * k] = bgra(bottom[2 * k], t, c);
        bottomOut[2 * k + 1] = bgra(bottom[2 * k + 1], t, c);
    }
    if (width % 2 != 0) {
        const ChromaTerms t = chromaTerms(u[width / 2], v[width / 2], c);
        topOut[width - 1] = bgra(top[width - 1], t, c);
        bottomOut[width - 1] = bgra(bottom[width - 1], t, c);
    }
}

#if defined(__x86_64__)
// One channel of sixteen pixels: saturating sums (the clamp follows), then bytes as 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i channelOf(__m256i luma, __m256i terms)
{
    const __m256i sum = _mm256_adds_epi16(_mm256_adds_epi16(luma, terms), _mm256_set1_epi16(1 << (kSumShift - 1)));
    return _mm256_min_epi16(_mm256_max_epi16(_mm256_srai_epi16(sum, kSumShift), _mm256_setzero_si256()),
                            _mm256_set1_epi16(255));
}

// Eight chroma samples, each twice for its pair of pixels, centred and scaled up.
__attribute__((target("avx2"))) inline __m256i chromaSixteen(const std::uint8_t* samples)
{
    const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples));
    return _mm256_slli_epi16(
        _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(eight, eight)), _mm256_set1_epi16(128)), kChromaUp);
}

// Sixteen pixels of one row, chroma terms given per pixel; the pixels in order.
__attribute__((target("avx2"))) inline void bgraSixteen(const std::uint8_t* luma, __m256i red, __m256i green,
                                                        __m256i blue, const Coefficients& c, std::uint32_t* out)
{
    const __m256i y = _mm256_mulhrs_epi16(
        _mm256_slli_epi16(
            _mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(luma))),
                             _mm256_set1_epi16(std::int16_t(c.lumaOffset))),
            kLumaUp),
        _mm256_set1_epi16(std::int16_t(c.luma)));
    const __m256i blueGreen = _mm256_or_si256(channelOf(y, blue), _mm256_slli_epi16(channelOf(y, green), 8));
    const __m256i redAlpha = _mm256_or_si256(channelOf(y, red), _mm256_set1_epi16(std::int16_t(0xff00)));
    const __m256i low = _mm256_unpacklo_epi16(blueGreen, redAlpha);  // pixels 0-3 and 8-11
    const __m256i high = _mm256_unpackhi_epi16(blueGreen, redAlpha);  // 4-7 and 12-15
    store(out, _mm256_permute2x128_si256(low, high, 0x20));
    store(out + 8, _mm256_permute2x128_si256(low, high, 0x31));
}

__attribute__((target("avx2"))) void toBgraAvx2(const std::uint8_t* top, const std::uint8_t* bottom,
                                                const std::uint8_t* u, const std::uint8_t* v, const Coefficients& c,
                                                std::uint32_t* topOut, std::uint32_t* bottomOut, int width)
{
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m256i cu = chromaSixteen(u + x / 2), cv = chromaSixteen(v + x / 2);
        const __m256i red = _mm256_mulhrs_epi16(cv, _mm256_set1_epi16(std::int16_t(c.redV)));
        const __m256i green =
            _mm256_sub_epi16(_mm256_sub_epi16(_mm256_setzero_si256(),
                                              _mm256_mulhrs_epi16(cu, _mm256_set1_epi16(std::int16_t(c.greenU)))),
                             _mm256_mulhrs_epi16(cv, _mm256_set1_epi16(std::int16_t(c.greenV))));
        const __m256i blue = _mm256_mulhrs_epi16(cu, _mm256_set1_epi16(std::int16_t(c.blueU)));
        bgraSixteen(top + x, red, green, blue, c, topOut + x);
        bgraSixteen(bottom + x, red, green, blue, c, bottomOut + x);
    }
    toBgraPlain(top, bottom, u, v, c, topOut, bottomOut, width, x / 2);
}
#endif

void toBgra(const std::uint8_t* top, const std::uint8_t* bottom, const std::uint8_t* u, const std::uint8_t* v,
            const Coefficients& c, std::uint32_t* topOut, std::uint32_t* bottomOut, int width)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return toBgraAvx2(top, bottom, u, v, c, topOut, bottomOut, width);
#endif
    toBgraPlain(top, bottom, u, v, c, topOut, bottomOut, width, 0);
}

// Bilinear taps of m outputs from n source lines, output line i at source position i * step + offset;
// on pairs of lines where folded.
Yuv420ToBgra::Axis axisOf(int n, int m, double step, double offset)
{
    constexpr int one = Yuv420ToBgra::kWeightOne;
    Yuv420ToBgra::Axis axis{.from = n, .to = m, .folded = n >= 2 * m, .narrow = true, .first = {}, .weights = {}};
    const int grid = axis.folded ? (n + 1) / 2 : n;
    axis.first.resize(std::size_t(m));
    axis.weights.resize(std::size_t(m));
    for (int i = 0; i < m; ++i) {
        const double centre = i * step + offset;
        const double at = std::clamp(axis.folded ? (centre - 0.5) / 2 : centre, 0.0, double(grid - 1));
        int first = int(at);
        int weight = int(std::lround((at - first) * one));
        if (weight == one) {
            ++first;
            weight = 0;
        }
        axis.first[std::size_t(i)] = first;
        axis.weights[std::size_t(i)] = (one - weight) | weight << 16;
    }
    for (int i = 0; i + 7 < m; i += 8)
        axis.narrow = axis.narrow && axis.first[std::size_t(i + 7)] - axis.first[std::size_t(i)] < 16;
    return axis;
}

}  // namespace

bool Yuv420ToBgra::handles(QSize from, QSize to)
{
    // At the same size libswscale's unscaled converter is quicker.
    return !to.isEmpty() && to.width() <= from.width() && to.height() <= from.height() && to != from;
}

void Yuv420ToBgra::plan(QSize from, QSize to)
{
    if (from == m_from && to == m_to)
        return;
    const QSize chromaFrom((from.width() + 1) / 2, (from.height() + 1) / 2);
    const QSize chromaTo((to.width() + 1) / 2, (to.height() + 1) / 2);
    // Centres aligned, except that chroma sits on the left of its pair of columns, as in MPEG-2 and
    // H.264 by default (and as libswscale places it).
    const auto centred = [](int n, int m) {
        const double step = double(n) / m;
        return axisOf(n, m, step, (step - 1) / 2);
    };
    const double chromaStep = double(from.width()) / to.width();
    m_luma = {centred(from.width(), to.width()), centred(from.height(), to.height())};
    m_chroma = {axisOf(chromaFrom.width(), chromaTo.width(), chromaStep, (chromaStep - 1) / 4),
                centred(chromaFrom.height(), chromaTo.height())};
    m_blend.resize(std::size_t(from.width()) + kPadding);
    m_words.resize(std::size_t(from.width()) + kPadding);
    m_lumaRows.resize(2 * std::size_t(to.width()));
    m_chromaRows.resize(2 * std::size_t(chromaTo.width()));
    m_from = from;
    m_to = to;
}

void Yuv420ToBgra::scaleRow(const Plane& plane, const std::uint8_t* src, int srcStride, int row, std::uint8_t* out)
{
    const int first = plane.down.first[std::size_t(row)];
    const int weight = plane.down.weights[std::size_t(row)] >> 16;
    // A line of no weight is not read at all.
    const int second = weight == 0 ? first : first + 1;
    const int lastRow = plane.down.from - 1;
    const auto line = [&](int y) { return src + std::ptrdiff_t(std::min(y, lastRow)) * srcStride; };
    const bool folded = plane.down.folded;
    const Rows rows{.a0 = line(folded ? 2 * first : first),
                    .a1 = line(folded ? 2 * first + 1 : first),
                    .b0 = line(folded ? 2 * second : second),
                    .b1 = line(folded ? 2 * second + 1 : second),
                    .weightA = kWeightOne - weight,
                    .weightB = weight};
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return scaleRowAvx2(rows, plane.across, m_blend.data(), m_words.data(), out);
#endif
    scaleRowPlain(rows, plane.across, m_blend.data(), out);
}

void Yuv420ToBgra::convert(const Picture& in, YuvMatrix matrix, bool fullRange, std::uint8_t* dst, int dstStride,
                           QSize outSize)
{
    plan(in.size, outSize);
    const Coefficients c = coefficientsOf(matrix, fullRange);
    const int width = outSize.width();
    std::uint8_t* u = m_chromaRows.data();
    std::uint8_t* v = u + m_chroma.across.to;
    std::uint8_t* top = m_lumaRows.data();
    std::uint8_t* bottom = top + width;
    const auto outRow = [&](int row) {
        return reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(row) * dstStride);
    };
    for (int chromaRow = 0; chromaRow < m_chroma.down.to; ++chromaRow) {
        const int row = 2 * chromaRow;
        // An odd last row is written twice, over itself.
        const int next = std::min(row + 1, outSize.height() - 1);
        scaleRow(m_chroma, in.data[1], in.linesize[1], chromaRow, u);
        scaleRow(m_chroma, in.data[2], in.linesize[2], chromaRow, v);
        scaleRow(m_luma, in.data[0], in.linesize[0], row, top);
        scaleRow(m_luma, in.data[0], in.linesize[0], next, bottom);
        toBgra(top, bottom, u, v, c, outRow(row), outRow(next), width);
    }
}

}  // namespace kv::video
