/*
 * Decodes a list of access units with a single-threaded libavcodec decoder and reports how many
 * frames came out and how much CPU time the process spent on the loop.
 */
#include "bare_decode.h"

#include "child_usage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "bare decode: %s\n", what);
    std::exit(1);
}

}  // namespace

BareDecode bareDecode(const std::vector<AccessUnit>& units)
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

    BareDecode result;
    // Read once the decoder is open and the packet and frame exist, so set-up stays out of the
    // figure; copying each unit into its packet is inside it.
    const double before = processCpuSeconds();
    for (const AccessUnit& unit : units) {
        // The packet gets its own buffer because the decoder may read a little past the data:
        // av_new_packet adds that padding, the unit's vector has none.
        if (av_new_packet(packet, int(unit.size())) < 0)
            fail("out of memory");
        std::memcpy(packet->data, unit.data(), unit.size());
        avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        // Emptied after each packet, or a later send would be refused with EAGAIN.
        while (avcodec_receive_frame(codec, frame) == 0) {
            ++result.frames;
            av_frame_unref(frame);
        }
    }
    result.cpuSeconds = processCpuSeconds() - before;

    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    return result;
}
