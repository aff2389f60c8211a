#include "platform/video/frameconverter.h"

#include "platform/video/halve.h"
#include "platform/video/rotate.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kv::video {

namespace {

constexpr int kRowAlign = 64;

int swsColorspace(const AVFrame& frame)
{
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;  // BT.601, also for streams that do not say
    }
}

bool isFullRange(const AVFrame& frame)
{
    switch (frame.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return true;
    default:
        return frame.color_range == AVCOL_RANGE_JPEG;
    }
}

bool isPlanar420(int format)
{
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// A planar 4:2:0 picture kept between frames, rows on 64-byte boundaries so that libswscale keeps
// its SIMD paths.
struct Planar420 {
    std::uint8_t* data[4] = {};
    int linesize[4] = {};
    QSize size;  // of the luma plane

    // The picture read by the next pass, with the colour details of the one it came from.
    FrameConverter::Source asSource(const FrameConverter::Source& colour, int format) const
    {
        FrameConverter::Source source = colour;
        source.size = size;
        source.format = format;
        for (int i = 0; i < 4; ++i) {
            source.data[i] = data[i];
            source.linesize[i] = linesize[i];
        }
        return source;
    }
};

// Lays the picture out in storage, grown as needed.
Planar420 planar420In(std::vector<std::uint8_t>& storage, QSize luma)
{
    const auto aligned = [](int bytes) { return (bytes + kRowAlign - 1) & ~(kRowAlign - 1); };
    const QSize chroma((luma.width() + 1) / 2, (luma.height() + 1) / 2);
    const int lumaStride = aligned(luma.width());
    const int chromaStride = aligned(chroma.width());
    const std::size_t lumaBytes = std::size_t(lumaStride) * std::size_t(luma.height());
    const std::size_t chromaBytes = std::size_t(chromaStride) * std::size_t(chroma.height());
    storage.resize(lumaBytes + 2 * chromaBytes + kRowAlign);
    // vector storage is only 16-byte aligned.
    auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(storage.data()) + kRowAlign - 1)
                                                 & ~std::uintptr_t(kRowAlign - 1));
    return {.data = {base, base + lumaBytes, base + lumaBytes + chromaBytes, nullptr},
            .linesize = {lumaStride, chromaStride, chromaStride, 0},
            .size = luma};
}

// Runs one pass of libswscale. Range and coefficients are set only when they change: setting them
// rebuilds the context's conversion tables.
bool runStage(FrameConverter::Stage& stage, const FrameConverter::Source& source, std::uint8_t* const dst[],
              const int dstStride[], QSize to, AVPixelFormat toFormat)
{
    const QSize from = source.size;
    const auto fromFormat = AVPixelFormat(source.format);
    const int colorspace = source.colorspace;
    const int fullRange = source.fullRange;
    // Fast bilinear (two horizontal taps, a full vertical filter) costs half of bilinear when a
    // full-size frame shrinks to the window, which keeps presenting well below decoding.
    SwsContext* ctx = sws_getCachedContext(stage.sws, from.width(), from.height(), fromFormat, to.width(), to.height(),
                                           toFormat, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!ctx) {
        stage.sws = nullptr;
        return false;
    }
    if (ctx != stage.sws || colorspace != stage.colorspace || fullRange != stage.fullRange) {
        const int* coefficients = sws_getCoefficients(colorspace);
        // Between two YUV formats the range stays as it is; towards BGRA it becomes full.
        const int dstRange = toFormat == AV_PIX_FMT_BGRA ? 1 : fullRange;
        const int* dstCoefficients = toFormat == AV_PIX_FMT_BGRA ? sws_getCoefficients(SWS_CS_DEFAULT) : coefficients;
        sws_setColorspaceDetails(ctx, coefficients, fullRange, dstCoefficients, dstRange, 0, 1 << 16, 1 << 16);
        stage.colorspace = colorspace;
        stage.fullRange = fullRange;
    }
    stage.sws = ctx;
    return sws_scale(ctx, source.data, source.linesize, 0, from.height(), dst, dstStride) == to.height();
}

}  // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(direct_.sws);
    sws_freeContext(shrink_.sws);
    sws_freeContext(toBgra_.sws);
}

bool FrameConverter::scale(const AVFrame& frame, std::uint8_t* dst, int dstStride, QSize size)
{
    Source source{.size = QSize(frame.width, frame.height),
                  .format = frame.format,
                  .colorspace = swsColorspace(frame),
                  .fullRange = isFullRange(frame) ? 1 : 0};
    for (int i = 0; i < 4; ++i) {
        source.data[i] = frame.data[i];
        source.linesize[i] = frame.linesize[i];
    }
    if (isPlanar420(frame.format) && 2 * size.width() <= frame.width && 2 * size.height() <= frame.height)
        source = halved(source);
    // Scaling straight to BGRA leaves libswscale's SIMD paths at odd output widths (about four times
    // the cost); scaling in YUV and converting unscaled afterwards keeps them.
    if (size.width() % 2 != 0)
        return scaleThroughYuv(source, dst, dstStride, size);
    std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {dstStride, 0, 0, 0};
    return runStage(direct_, source, planes, strides, size, AV_PIX_FMT_BGRA);
}

FrameConverter::Source FrameConverter::halved(const Source& frame)
{
    const Planar420 half = planar420In(m_halved, QSize((frame.size.width() + 1) / 2, (frame.size.height() + 1) / 2));
    // The frame's chroma planes are as large as its halved luma plane.
    for (int i = 0; i < 3; ++i) {
        const QSize plane = i == 0 ? frame.size : half.size;
        halvePlane(frame.data[i], frame.linesize[i], plane.width(), plane.height(), half.data[i], half.linesize[i]);
    }
    // The format stays: a YUVJ format implies the full range.
    return half.asSource(frame, frame.format);
}

bool FrameConverter::scaleThroughYuv(const Source& source, std::uint8_t* dst, int dstStride, QSize size)
{
    const Planar420 shrunk = planar420In(yuv_, size);
    if (!runStage(shrink_, source, shrunk.data, shrunk.linesize, size, AV_PIX_FMT_YUV420P))
        return false;
    std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {dstStride, 0, 0, 0};
    return runStage(toBgra_, shrunk.asSource(source, AV_PIX_FMT_YUV420P), planes, strides, size, AV_PIX_FMT_BGRA);
}

bool FrameConverter::convert(const AVFrame& frame, Rotation rotation, std::uint8_t* dst, int dstStride, QSize outSize)
{
    if (frame.width < 1 || frame.height < 1 || !frame.data[0] || outSize.isEmpty())
        return false;
    if (rotation == Rotation::None)
        return scale(frame, dst, dstStride, outSize);

    // Scale to the turned shape first (the output is usually far smaller than the frame, so the turn
    // moves the fewest pixels), then turn into the destination.
    const QSize unturned(outSize.height(), outSize.width());
    const int rowPixels = (unturned.width() + 15) & ~15;  // 64-byte rows keep libswscale on its SIMD paths
    unturned_.resize(std::size_t(rowPixels) * std::size_t(unturned.height()));
    const int unturnedStride = rowPixels * int(sizeof(std::uint32_t));
    if (!scale(frame, reinterpret_cast<std::uint8_t*>(unturned_.data()), unturnedStride, unturned))
        return false;
    rotateClockwise270(unturned_.data(), unturned.width(), unturned.height(), unturnedStride,
                       reinterpret_cast<std::uint32_t*>(dst), dstStride);
    return true;
}

}  // namespace kv::video
