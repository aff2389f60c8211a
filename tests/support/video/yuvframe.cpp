/*
 * Builds flat-colour 4:2:0 frames for the video tests and compares decoded pixels with an expected
 * colour. A white patch in the top left corner can mark a frame's orientation.
 */
#include "tests/support/video/yuvframe.h"

#include <QColor>

#include <cstdlib>

namespace kvtest {

// The format must be NV12 or planar 4:2:0 with U before V. Returns null when no buffer can be had.
FramePtr makeFrame(AVPixelFormat format, int width, int height, const Yuv& colour, bool marker)
{
    FramePtr frame(av_frame_alloc());
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool marked = marker && x < width / 4 && y < height / 4;
            // Rows are linesize apart, which may exceed width.
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(marked ? kWhite.y : colour.y);
        }
    }
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            // Chroma has half the size each way: at 64x48 the patch is 16x12 in luma and 8x6 here.
            const bool marked = marker && x < width / 8 && y < height / 8;
            const Yuv& c = marked ? kWhite : colour;
            if (format == AV_PIX_FMT_NV12) {
                frame->data[1][y * frame->linesize[1] + 2 * x] = uint8_t(c.u);
                frame->data[1][y * frame->linesize[1] + 2 * x + 1] = uint8_t(c.v);
            } else {
                frame->data[1][y * frame->linesize[1] + x] = uint8_t(c.u);
                frame->data[2][y * frame->linesize[2] + x] = uint8_t(c.v);
            }
        }
    }
    return frame;
}

// The tolerance is inclusive and per channel: 200 with 8 accepts 192 to 208. Alpha is ignored.
bool near(unsigned pixel, const QColor& expected, int tolerance)
{
    const QColor got = QColor::fromRgb(pixel);
    return std::abs(got.red() - expected.red()) <= tolerance && std::abs(got.green() - expected.green()) <= tolerance
        && std::abs(got.blue() - expected.blue()) <= tolerance;
}

}  // namespace kvtest
