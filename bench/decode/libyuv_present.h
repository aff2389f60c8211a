#pragma once
// The peer of the viewer's present on a kept library: libyuv shrinks the 4:2:0 frame to the window's
// size (I420Scale, bilinear) and converts it to BGRA in the frame's own matrix and range
// (I420ToARGBMatrix). Two passes, as libyuv has no scaling conversion from 4:2:0 to BGRA.

#include <QSize>

#include <cstdint>
#include <vector>

struct AVFrame;

class LibyuvPresent {
public:
    // Writes BGRA of outSize into dst (stride in bytes); false for a frame that is not planar 4:2:0.
    bool convert(const AVFrame& frame, std::uint8_t* dst, int dstStride, QSize outSize);

private:
    std::vector<std::uint8_t> m_planes;  // the shrunk Y, U and V, kept between frames
};
