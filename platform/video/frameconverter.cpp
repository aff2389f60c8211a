#include "platform/video/frameconverter.h"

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

// Runs one pass of libswscale. Range and coefficients are set only when they change: setting them
// rebuilds the context's conversion tables.
bool runStage(FrameConverter::Stage& stage, const std::uint8_t* const src[], const int srcStride[], QSize from,
              AVPixelFormat fromFormat, std::uint8_t* const dst[], const int dstStride[], QSize to,
              AVPixelFormat toFormat, int colorspace, int fullRange)
{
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
    return sws_scale(ctx, src, srcStride, 0, from.height(), dst, dstStride) == to.height();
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
    // Scaling straight to BGRA leaves libswscale's SIMD paths at odd output widths (about four times
    // the cost); scaling in YUV and converting unscaled afterwards keeps them.
    if (size.width() % 2 != 0)
        return scaleThroughYuv(frame, dst, dstStride, size);
    std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {dstStride, 0, 0, 0};
    return runStage(direct_, frame.data, frame.linesize, QSize(frame.width, frame.height), AVPixelFormat(frame.format),
                    planes, strides, size, AV_PIX_FMT_BGRA, swsColorspace(frame), isFullRange(frame) ? 1 : 0);
}

bool FrameConverter::scaleThroughYuv(const AVFrame& frame, std::uint8_t* dst, int dstStride, QSize size)
{
    const auto aligned = [](int bytes) { return (bytes + kRowAlign - 1) & ~(kRowAlign - 1); };
    const QSize chroma((size.width() + 1) / 2, (size.height() + 1) / 2);
    const int lumaStride = aligned(size.width());
    const int chromaStride = aligned(chroma.width());
    const std::size_t lumaBytes = std::size_t(lumaStride) * std::size_t(size.height());
    const std::size_t chromaBytes = std::size_t(chromaStride) * std::size_t(chroma.height());
    yuv_.resize(lumaBytes + 2 * chromaBytes + kRowAlign);
    // vector storage is only 16-byte aligned; start the planes on a 64-byte boundary.
    auto* base = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(yuv_.data()) + kRowAlign - 1)
                                                 & ~std::uintptr_t(kRowAlign - 1));
    std::uint8_t* yuv[4] = {base, base + lumaBytes, base + lumaBytes + chromaBytes, nullptr};
    int yuvStrides[4] = {lumaStride, chromaStride, chromaStride, 0};
    const int colorspace = swsColorspace(frame);
    const int fullRange = isFullRange(frame) ? 1 : 0;
    if (!runStage(shrink_, frame.data, frame.linesize, QSize(frame.width, frame.height), AVPixelFormat(frame.format),
                  yuv, yuvStrides, size, AV_PIX_FMT_YUV420P, colorspace, fullRange))
        return false;
    std::uint8_t* planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {dstStride, 0, 0, 0};
    return runStage(toBgra_, yuv, yuvStrides, size, AV_PIX_FMT_YUV420P, planes, strides, size, AV_PIX_FMT_BGRA,
                    colorspace, fullRange);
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
