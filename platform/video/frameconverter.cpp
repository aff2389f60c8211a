#include "platform/video/frameconverter.h"

#include "platform/video/rotate.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kv::video {

namespace {

int swsColorspace(const AVFrame &frame)
{
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT; // BT.601, also for streams that do not say
    }
}

bool isFullRange(const AVFrame &frame)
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

} // namespace

FrameConverter::~FrameConverter()
{
    sws_freeContext(sws_);
}

bool FrameConverter::scale(const AVFrame &frame, std::uint8_t *dst, int dstStride, QSize size)
{
    // Fast bilinear (two horizontal taps, a full vertical filter) costs half of bilinear when a
    // full-size frame shrinks to the window, which keeps presenting well below decoding. The context
    // is rebuilt only when input or output geometry changes.
    SwsContext *ctx = sws_getCachedContext(sws_, frame.width, frame.height, AVPixelFormat(frame.format),
                                           size.width(), size.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR,
                                           nullptr, nullptr, nullptr);
    if (!ctx) {
        sws_ = nullptr;
        return false;
    }
    const int colorspace = swsColorspace(frame);
    const int fullRange = isFullRange(frame) ? 1 : 0;
    if (ctx != sws_ || colorspace != colorspace_ || fullRange != fullRange_) {
        const int *coefficients = sws_getCoefficients(colorspace);
        sws_setColorspaceDetails(ctx, coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        colorspace_ = colorspace;
        fullRange_ = fullRange;
    }
    sws_ = ctx;
    std::uint8_t *planes[4] = {dst, nullptr, nullptr, nullptr};
    int strides[4] = {dstStride, 0, 0, 0};
    return sws_scale(ctx, frame.data, frame.linesize, 0, frame.height, planes, strides) == size.height();
}

bool FrameConverter::convert(const AVFrame &frame, Rotation rotation, std::uint8_t *dst, int dstStride,
                             QSize outSize)
{
    if (frame.width < 1 || frame.height < 1 || !frame.data[0] || outSize.isEmpty())
        return false;
    if (rotation == Rotation::None)
        return scale(frame, dst, dstStride, outSize);

    // Scale to the turned shape first (the output is usually far smaller than the frame, so the turn
    // moves the fewest pixels), then turn into the destination.
    const QSize unturned(outSize.height(), outSize.width());
    const int rowPixels = (unturned.width() + 15) & ~15; // 64-byte rows keep libswscale on its SIMD paths
    unturned_.resize(std::size_t(rowPixels) * std::size_t(unturned.height()));
    const int unturnedStride = rowPixels * int(sizeof(std::uint32_t));
    if (!scale(frame, reinterpret_cast<std::uint8_t *>(unturned_.data()), unturnedStride, unturned))
        return false;
    rotateClockwise270(unturned_.data(), unturned.width(), unturned.height(), unturnedStride,
                       reinterpret_cast<std::uint32_t *>(dst), dstStride);
    return true;
}

} // namespace kv::video
