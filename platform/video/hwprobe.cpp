/*
 * Opens a VA-API device and pushes one built-in H.264 picture through libavcodec, so the answer
 * rests on a real decode. The device is created first and lent to the decode step, which reports
 * failure through a string. Whichever stage fails, its reason ends up in the returned note.
 */
#include "platform/video/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

#include <cstring>

namespace kv::video {

namespace {

std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Only a VA-API surface proves the hardware path; a silent fallback to software must not pass.
AVPixelFormat chooseVaapi(AVCodecContext*, const AVPixelFormat* offered)
{
    for (const AVPixelFormat* format = offered; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_VAAPI)
            return *format;
    }
    // With no format to choose, decoding fails, and that error becomes the probe's reason.
    return AV_PIX_FMT_NONE;
}

// Decodes the test frame on the device; true when a hardware surface comes out.
bool decodesTestFrame(AVBufferRef* device, std::string& why)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = false;
    if (!ctx || !packet || !frame) {
        why = "out of memory";
    } else {
        // The context owns this extra reference, so freeing it leaves the caller's device
        // reference valid.
        ctx->hw_device_ctx = av_buffer_ref(device);
        ctx->get_format = chooseVaapi;
        ctx->thread_count = 1;
        const std::span<const std::uint8_t> unit = h264TestFrame();
        int rc = avcodec_open2(ctx, codec, nullptr);
        if (rc >= 0)
            rc = av_new_packet(packet, int(unit.size()));
        // av_new_packet adds the zeroed padding that decoders may read past the data.
        if (rc >= 0) {
            std::memcpy(packet->data, unit.data(), unit.size());
            rc = avcodec_send_packet(ctx, packet);
        }
        // A null packet starts draining, so the only frame comes out instead of EAGAIN asking for
        // more input.
        if (rc >= 0)
            rc = avcodec_send_packet(ctx, nullptr);
        if (rc >= 0)
            rc = avcodec_receive_frame(ctx, frame);
        // Each step runs only while rc is not negative, so rc still holds the first error.
        if (rc < 0)
            why = errorText(rc);
        else if (frame->format != AV_PIX_FMT_VAAPI)
            why = "test frame came out in software";
        else
            ok = true;
    }
    // These calls accept null, which covers a partly failed allocation.
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return ok;
}

}  // namespace

HardwareProbe probeVaapiH264()
{
    AVBufferRef* device = nullptr;
    const int rc = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0);
    if (rc < 0)
        return {false, "no VA-API device (" + errorText(rc) + ")"};
    std::string why;
    const bool decodes = decodesTestFrame(device, why);
    av_buffer_unref(&device);
    if (!decodes)
        return {false, "VA-API device opened but H.264 test frame failed: " + why};
    return {true, "VA-API decodes H.264"};
}

}  // namespace kv::video
