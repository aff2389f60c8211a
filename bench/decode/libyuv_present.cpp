/*
 * Shrinks a planar 4:2:0 frame into a scratch buffer and turns the result into BGRA in the
 * caller's memory. The second libyuv call runs only if the first returned 0, so a failed shrink
 * leaves the destination untouched. The scratch buffer stays in the object between calls, so one
 * object must not convert on two threads at once.
 */
#include "libyuv_present.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// libyuv's constants for the frame's matrix and range, read as the viewer's presenter reads them.
const libyuv::YuvConstants* constantsOf(const AVFrame& frame)
{
    // YUVJ420P means full range by its format alone, whatever color_range says.
    const bool full = frame.format == AV_PIX_FMT_YUVJ420P || frame.color_range == AVCOL_RANGE_JPEG;
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    }
}

}  // namespace

bool LibyuvPresent::convert(const AVFrame& frame, std::uint8_t* dst, int dstStride, QSize outSize)
{
    if (frame.format != AV_PIX_FMT_YUV420P && frame.format != AV_PIX_FMT_YUVJ420P)
        return false;
    const int w = outSize.width(), h = outSize.height();
    // Chroma sizes round up for odd windows: 333x594 gives 167x297, so the buffer takes 197802 + 2
    // * 49599 = 297000 bytes.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    m_planes.resize(std::size_t(w) * std::size_t(h) + 2 * std::size_t(cw) * std::size_t(ch));
    std::uint8_t* y = m_planes.data();
    std::uint8_t* u = y + std::size_t(w) * std::size_t(h);
    std::uint8_t* v = u + std::size_t(cw) * std::size_t(ch);
    return libyuv::I420Scale(frame.data[0], frame.linesize[0], frame.data[1], frame.linesize[1], frame.data[2],
                             frame.linesize[2], frame.width, frame.height, y, w, u, cw, v, cw, w, h,
                             libyuv::kFilterBilinear)
        == 0
        && libyuv::I420ToARGBMatrix(y, w, u, cw, v, cw, dst, dstStride, constantsOf(frame), w, h) == 0;
}
