#pragma once
// Live H.264 from libx264 through libavcodec, tuned as a phone's screen stream is: zero latency (no
// look-ahead, no frame threads; large pictures in slices on several threads), no B-frames, one whole access unit out
// for every picture in, and the parameter sets in band before every IDR picture, so each fresh encoder starts with SPS,
// PPS and IDR in its first unit.

#include "media/stream_params.h"

#include <QByteArray>
#include <QImage>
#include <QString>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kvsim {

class H264Encoder {
public:
    H264Encoder() = default;
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // Closes any open encoder and opens one for the parameters. False with the reason.
    bool open(const StreamParams& params, QString* error);
    bool isOpen() const { return m_codec != nullptr; }

    struct Unit {
        QByteArray bytes;  // Annex B, one access unit
        bool key = false;
        qint64 convertedUs = 0;  // when the picture was in the encoder's YUV (stageClockUs)
    };
    // One picture of the stream's size (any format; it is converted to YUV 4:2:0) in, its access
    // unit out. forceKey makes it an IDR picture with the parameter sets. Empty bytes on failure.
    Unit encode(const QImage& picture, bool forceKey, QString* error);

private:
    void close();

    AVCodecContext* m_codec = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    qint64 m_pts = 0;
};

}  // namespace kvsim
