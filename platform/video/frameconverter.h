// Software frame to BGRA picture: pixel format conversion and scaling with libswscale, plus the
// quarter turn that libswscale cannot do.
#pragma once

#include "platform/video/video.h"

#include <QSize>

#include <cstdint>
#include <vector>

struct SwsContext;

namespace kv::video {

class FrameConverter {
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter &) = delete;
    FrameConverter &operator=(const FrameConverter &) = delete;

    // Writes the frame as BGRA (alpha 255) of outSize into dst (stride in bytes).
    bool convert(const AVFrame &frame, Rotation rotation, std::uint8_t *dst, int dstStride, QSize outSize);

private:
    bool scale(const AVFrame &frame, std::uint8_t *dst, int dstStride, QSize size);

    SwsContext *sws_ = nullptr;
    int colorspace_ = -1;
    int fullRange_ = -1;
    // Scaled but not yet turned picture of the rotated path, kept between frames.
    std::vector<std::uint32_t> unturned_;
};

} // namespace kv::video
