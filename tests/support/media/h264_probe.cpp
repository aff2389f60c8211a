/*
 * Splits H.264 byte streams at their start codes, reads unit types and capture times from the
 * pieces, and decodes whole units with FFmpeg. nalTypes and captureStamp both work on the ranges
 * nalRanges finds, and captureStamp also removes the escape bytes before it reads at fixed
 * offsets. H264Probe keeps one decoder for its whole life, so a stream's units must reach decode
 * in order: later pictures can depend on earlier ones.
 */
#include "h264_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>
#include <vector>

namespace kvtest {

namespace {

// Offsets into the buffer that was scanned, with end one past the last byte; they mean nothing for
// another buffer.
struct NalRange {
    qsizetype begin = 0;  // the NAL header byte
    qsizetype end = 0;
};

// The NAL units after each start code, trailing zero bytes of the next start code excluded.
std::vector<NalRange> nalRanges(const QByteArray& unit)
{
    const auto* d = reinterpret_cast<const quint8*>(unit.constData());
    const qsizetype n = unit.size();
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i + 3 <= n; ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    }
    std::vector<NalRange> out;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // For 00 00 01 67 AA 00 00 00 01 68 the starts are 3 and 9. The first end is 9 - 3 = 6,
        // and dropping the zero at 5 makes it 5. The last unit keeps its trailing zeros.
        qsizetype end = k + 1 < starts.size() ? starts[k + 1] - 3 : n;
        while (end > starts[k] && d[end - 1] == 0 && k + 1 < starts.size())
            --end;
        out.push_back({starts[k], end});
    }
    return out;
}

// The NAL unit's bytes without emulation prevention bytes (00 00 03 -> 00 00).
QByteArray unescaped(const QByteArray& unit, NalRange range)
{
    const auto* d = reinterpret_cast<const quint8*>(unit.constData());
    QByteArray raw;
    raw.reserve(range.end - range.begin);
    int zeros = 0;
    for (qsizetype i = range.begin; i < range.end; ++i) {
        if (zeros >= 2 && d[i] == 3) {
            // The count restarts after a dropped byte, so in 00 00 03 00 00 03 both 03 bytes go.
            zeros = 0;
            continue;
        }
        raw.append(char(d[i]));
        zeros = d[i] == 0 ? zeros + 1 : 0;
    }
    return raw;
}

quint64 bigEndian(const char* p)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | quint8(p[i]);
    return v;
}

}  // namespace

std::set<int> nalTypes(const QByteArray& unit)
{
    std::set<int> types;
    for (const NalRange range : nalRanges(unit)) {
        // A start code at the very end gives an empty range with no header byte to read. The type
        // is the low five bits: 0x67 gives 7.
        if (range.end > range.begin)
            types.insert(unit.at(range.begin) & 0x1f);
    }
    return types;
}

std::optional<CaptureStamp> captureStamp(const QByteArray& unit)
{
    // 16 bytes of UUID and six 8-byte fields.
    constexpr int kPayload = 64;
    for (const NalRange range : nalRanges(unit)) {
        // Escaping only adds bytes, so a unit too short here would also be too short once
        // unescaped.
        if (range.end - range.begin < 3 + kPayload || (unit.at(range.begin) & 0x1f) != 6)
            continue;
        // header, payload type 5, size 64, UUID, capture time, frame, the four later stage times
        const QByteArray nal = unescaped(unit, range);
        if (nal.size() < 3 + kPayload || nal.at(1) != 5 || quint8(nal.at(2)) != kPayload
            || std::memcmp(nal.constData() + 3, "KVSIM-CAPTURE-TS", 16) != 0)
            continue;
        // Fields start at 19, after 3 leading bytes and the UUID. Field 5 covers bytes 59 to 66,
        // the last of the 67 checked above.
        const auto field = [&nal](int index) { return bigEndian(nal.constData() + 19 + 8 * index); };
        return CaptureStamp{qint64(field(0)), field(1),         qint64(field(2)),
                            qint64(field(3)), qint64(field(4)), qint64(field(5))};
    }
    return std::nullopt;
}

H264Probe::H264Probe()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ctx_ = avcodec_alloc_context3(codec);
    // Low delay and a single thread keep the decoder from holding pictures back for frame
    // threading, so they come out with the unit that completes them.
    ctx_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    ctx_->thread_count = 1;
    avcodec_open2(ctx_, codec, nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

H264Probe::~H264Probe()
{
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
}

H264Probe::Result H264Probe::decode(const QByteArray& unit)
{
    Result r;
    av_packet_unref(packet_);
    // Allocates the zeroed padding that the decoder needs after the data, which the QByteArray
    // does not promise.
    if (av_new_packet(packet_, int(unit.size())) < 0)
        return r;
    std::memcpy(packet_->data, unit.constData(), std::size_t(unit.size()));
    r.accepted = avcodec_send_packet(ctx_, packet_) >= 0;
    // Runs until the decoder has no more to give, as one call may yield no picture or several. The
    // size is that of the last picture, while damaged stays set once any picture was flagged.
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
        ++r.frames;
        r.width = frame_->width;
        r.height = frame_->height;
        r.damaged = r.damaged || frame_->decode_error_flags != 0 || (frame_->flags & AV_FRAME_FLAG_CORRUPT);
        av_frame_unref(frame_);
    }
    return r;
}

}  // namespace kvtest
