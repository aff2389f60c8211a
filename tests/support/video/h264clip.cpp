/*
 * Encodes single-colour pictures to H.264 one at a time and cuts the result into NAL units. When
 * the encoder is missing or does not open, ctx_ stays null and encode() returns empty units, so a
 * test should ask isOpen() first.
 */
#include "tests/support/video/h264clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace kvtest {

ClipEncoder::ClipEncoder(int width, int height)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return;
    ctx_ = avcodec_alloc_context3(codec);
    ctx_->width = width;
    ctx_->height = height;
    ctx_->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx_->time_base = AVRational{1, 30};
    ctx_->framerate = AVRational{30, 1};
    ctx_->max_b_frames = 0;
    // At 30 pictures a second this is nearly an hour, so key frames come practically only on
    // request.
    ctx_->gop_size = 100000;
    ctx_->thread_count = 1;
    av_opt_set(ctx_->priv_data, "preset", "ultrafast", 0);
    av_opt_set(ctx_->priv_data, "tune", "zerolatency", 0);
    av_opt_set(ctx_->priv_data, "forced-idr", "1", 0);
    if (avcodec_open2(ctx_, codec, nullptr) < 0)
        avcodec_free_context(&ctx_);
}

ClipEncoder::~ClipEncoder()
{
    avcodec_free_context(&ctx_);
}

Unit ClipEncoder::encode(const Yuv& colour, bool idr, bool marker)
{
    Unit unit;
    if (!ctx_)
        return unit;
    FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, ctx_->width, ctx_->height, colour, marker);
    // Timestamps must rise from picture to picture, one tick of 1/30 s each.
    frame->pts = pts_++;
    frame->pict_type = idr ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (avcodec_send_frame(ctx_, frame.get()) < 0)
        return unit;
    AVPacket* packet = av_packet_alloc();
    // Zero latency: the packet of this picture comes out at once.
    if (avcodec_receive_packet(ctx_, packet) == 0)
        unit.assign(packet->data, packet->data + packet->size);
    av_packet_free(&packet);
    return unit;
}

std::vector<Unit> splitNalUnits(const Unit& unit)
{
    std::vector<std::size_t> starts;
    // Adding to i, not subtracting from size(), avoids wrap-around for units under 3 bytes.
    for (std::size_t i = 0; i + 3 <= unit.size(); ++i) {
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) {
            // A zero before 00 00 01 belongs to the four-byte start code. 00 00 00 01 67 00 00 01
            // 65 gives starts 0 and 5, so units of 5 and 4 bytes.
            starts.push_back(i > 0 && unit[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    std::vector<Unit> nals;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : unit.size();
        nals.emplace_back(unit.begin() + std::ptrdiff_t(starts[k]), unit.begin() + std::ptrdiff_t(end));
    }
    return nals;
}

}  // namespace kvtest
