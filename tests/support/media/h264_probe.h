// Reading the H.264 that kv-sim streams: NAL unit types, the capture-time SEI, and real decoding
// with FFmpeg's h264 decoder, one access unit per packet as the viewer feeds it.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <set>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kvtest {

// Types of the NAL units after each start code.
std::set<int> nalTypes(const QByteArray& unit);

// kv-sim's stage times of a frame (microseconds since the Unix epoch) and its frame number.
struct CaptureStamp {
    qint64 captureUs = 0;
    quint64 frame = 0;
    qint64 paintedUs = 0;
    qint64 convertedUs = 0;
    qint64 encodedUs = 0;
    qint64 sentUs = 0;
};
// The capture-time SEI of kv-sim (user data unregistered, UUID "KVSIM-CAPTURE-TS", 64 bytes), if
// present. Only SEI units are unescaped, so it is cheap on whole access units.
std::optional<CaptureStamp> captureStamp(const QByteArray& unit);

class H264Probe {
public:
    H264Probe();
    ~H264Probe();
    H264Probe(const H264Probe&) = delete;
    H264Probe& operator=(const H264Probe&) = delete;

    struct Result {
        bool accepted = false;  // avcodec_send_packet took it
        int frames = 0;  // pictures that came out
        int width = 0;
        int height = 0;
        bool damaged = false;  // a picture came out flagged as concealed or corrupt
    };
    Result decode(const QByteArray& unit);

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

}  // namespace kvtest
