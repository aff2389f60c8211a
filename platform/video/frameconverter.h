// Software frame to BGRA picture: pixel format conversion and scaling with libswscale, plus the
// quarter turn that libswscale cannot do. A 4:2:0 frame shown at half its size or less is first
// halved in each plane (halve.h), so libswscale reads a quarter of the samples.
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
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Writes the frame as BGRA (alpha 255) of outSize into dst (stride in bytes).
    bool convert(const AVFrame& frame, Rotation rotation, std::uint8_t* dst, int dstStride, QSize outSize);

    // One libswscale context, rebuilt only when geometry changes, with the colour details it was set to.
    struct Stage {
        SwsContext* sws = nullptr;
        int colorspace = -1;
        int fullRange = -1;
    };

    // What a libswscale pass reads: the frame's planes or the halved copy of them.
    struct Source {
        const std::uint8_t* data[4] = {};
        int linesize[4] = {};
        QSize size;
        int format = -1;  // AVPixelFormat
        int colorspace = -1;
        int fullRange = 0;
    };

private:
    bool scale(const AVFrame& frame, std::uint8_t* dst, int dstStride, QSize size);
    bool scaleThroughYuv(const Source& source, std::uint8_t* dst, int dstStride, QSize size);
    // The frame's planes halved into m_halved.
    Source halved(const Source& frame);

    Stage direct_;
    Stage shrink_;  // to planar YUV at the output size
    Stage toBgra_;  // that YUV to BGRA, unscaled
    // The planar YUV picture between shrink_ and toBgra_, kept between frames.
    std::vector<std::uint8_t> yuv_;
    // Scaled but not yet turned picture of the rotated path, kept between frames.
    std::vector<std::uint32_t> unturned_;
    // The halved planes of the last frame shown at half its size or less, kept between frames.
    std::vector<std::uint8_t> m_halved;
};

}  // namespace kv::video
