// Synthetic pictures for the video tests: a frame of one colour, optionally with a white marker in
// its top-left quarter.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <QColor>

#include <memory>

namespace kvtest {

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct Yuv {
    int y, u, v;
    QColor rgb;  // what the colour should look like on screen
};

// BT.601 limited range.
inline const Yuv kRed{81, 90, 240, QColor(255, 0, 0)};
inline const Yuv kGreen{145, 54, 34, QColor(0, 255, 0)};
inline const Yuv kBlue{41, 240, 110, QColor(0, 0, 255)};
inline const Yuv kBlack{16, 128, 128, QColor(0, 0, 0)};
inline const Yuv kWhite{235, 128, 128, QColor(255, 255, 255)};

// format: YUV420P, YUVJ420P or NV12.
FramePtr makeFrame(AVPixelFormat format, int width, int height, const Yuv& colour, bool marker = false);

// Channel-wise distance of a pixel from the expected colour is at most tolerance.
bool near(unsigned pixel, const QColor& expected, int tolerance = 8);

}  // namespace kvtest
