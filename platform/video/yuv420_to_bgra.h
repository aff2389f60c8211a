// Planar 8-bit 4:2:0 to a BGRA picture smaller than the source, in one pass straight into the
// destination: each output row blends only the source rows it needs, scales in YUV and converts at
// once, while those rows are still in cache. The filter is bilinear; along an axis that shrinks by two
// or more a 2:1 box is folded in, so every source sample counts as it does in a halved picture.
#pragma once

#include <QSize>

#include <cstdint>
#include <vector>

namespace kv::video {

// The luma weights of red and blue that define a YUV matrix.
struct YuvMatrix {
    double kr = 0.299;
    double kb = 0.114;
};

inline constexpr YuvMatrix kBt601{0.299, 0.114};
inline constexpr YuvMatrix kBt709{0.2126, 0.0722};
inline constexpr YuvMatrix kBt2020{0.2627, 0.0593};

class Yuv420ToBgra {
public:
    struct Picture {
        const std::uint8_t* data[3] = {};
        int linesize[3] = {};
        QSize size;  // of the luma plane
    };

    // Whether convert makes a picture of this size from one of that size: smaller, in one direction at least.
    static bool handles(QSize from, QSize to);

    // Writes BGRA (alpha 255) of outSize into dst (stride in bytes), full range, from a picture of
    // the given matrix and range.
    void convert(const Picture& in, YuvMatrix matrix, bool fullRange, std::uint8_t* dst, int dstStride, QSize outSize);

    static constexpr int kWeightOne = 64;

    // One axis of one plane: n source lines to m output lines, folded 2:1 where n >= 2m. Output line i
    // reads lines first[i] and first[i] + 1 of the axis's grid (the source lines, or pairs of them where
    // folded), weighted as the low and high halves of weights[i] (out of kWeightOne).
    struct Axis {
        int from = 0;
        int to = 0;
        bool folded = false;
        bool narrow = true;  // eight outputs in a row reach at most sixteen grid samples
        std::vector<std::int32_t> first;
        std::vector<std::int32_t> weights;
    };

private:
    struct Plane {
        Axis across;
        Axis down;
    };
    void plan(QSize from, QSize to);
    // One output row of one plane into out (plane.across.to samples).
    void scaleRow(const Plane& plane, const std::uint8_t* src, int srcStride, int row, std::uint8_t* out);

    QSize m_from;
    QSize m_to;
    Plane m_luma;
    Plane m_chroma;
    std::vector<std::int16_t> m_blend;  // one row blended down
    std::vector<std::int32_t> m_words;  // neighbouring grid samples of that row, paired
    std::vector<std::uint8_t> m_lumaRows;  // two output rows
    std::vector<std::uint8_t> m_chromaRows;  // one output row of each chroma plane
};

}  // namespace kv::video
