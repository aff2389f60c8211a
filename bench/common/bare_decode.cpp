#include "bare_decode.h"

#include "child_usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "bare decode: %s\n", what);
    std::exit(1);
}

// Sends every unit through a decoder set as the viewer sets it and hands each frame to onFrame, which
// may keep it (by moving its reference out) or leave it to be dropped. onFrame returns false to stop.
// Gives the CPU time of the loop alone, the decoder's set-up left out.
double decodeEach(const std::vector<AccessUnit>& units, const std::function<bool(AVFrame*)>& onFrame)
{
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    if (!codec)
        fail("no H.264 decoder");
    codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    codec->thread_count = 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (avcodec_open2(codec, decoder, nullptr) < 0 || !packet || !frame)
        fail("cannot open the decoder");

    bool more = true;
    const double before = processCpuSeconds();
    for (std::size_t i = 0; more && i < units.size(); ++i) {
        const AccessUnit& unit = units[i];
        if (av_new_packet(packet, int(unit.size())) < 0)
            fail("out of memory");
        std::memcpy(packet->data, unit.data(), unit.size());
        avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        while (more && avcodec_receive_frame(codec, frame) == 0) {
            more = onFrame(frame);
            av_frame_unref(frame);
        }
    }
    const double cpuSeconds = processCpuSeconds() - before;

    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    return cpuSeconds;
}

}  // namespace

void FrameFree::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

BareDecode bareDecode(const std::vector<AccessUnit>& units)
{
    BareDecode result;
    result.cpuSeconds = decodeEach(units, [&](AVFrame*) {
        ++result.frames;
        return true;
    });
    return result;
}

std::vector<DecodedFrame> decodeFrames(const std::vector<AccessUnit>& units, std::size_t limit)
{
    std::vector<DecodedFrame> frames;
    decodeEach(units, [&](AVFrame* frame) {
        DecodedFrame kept(av_frame_alloc());
        if (!kept)
            fail("out of memory");
        av_frame_move_ref(kept.get(), frame);
        frames.push_back(std::move(kept));
        return frames.size() < limit;
    });
    return frames;
}
