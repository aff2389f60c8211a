/*
 * Turns H.264 access units into pictures in a window. Each decode call copies its bytes into a
 * packet, sends it to libavcodec and drains the finished frames into one pending slot, where a
 * newer frame replaces an older one; the slot is presented only when the caller says no later
 * packet waits. Output size and rotation are left as a request under a lock of their own and
 * picked up just before a present. A lost device is latched and stops decoding until the device is
 * rebuilt, while a codec reset keeps the presenter.
 */
#include "cast/video/videopipeline.h"

#include "cast/video/nalscan.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

namespace kvcast {

namespace {

constexpr char kSoftwareName[] = "ffmpeg-nv12";
constexpr int kMaxSends = 6;
constexpr int kMaxFramesPerDrain = 8;

std::string ffmpegErrorText(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line, "%s: %s (%d)", what, text, code);
    return line;
}

bool onlyParameterSets(const std::uint8_t* bytes, std::size_t size)
{
    // SPS and PPS alone give mask 0x180, which shares no bit with 0x3e; an added IDR slice makes
    // it 0x1a0, and bit 5 then matches.
    const std::uint32_t types = nalTypeMask(bytes, size);
    constexpr std::uint32_t slices = 0x3eu;  // NAL types 1 to 5
    return (hasNalType(types, kNalSps) || hasNalType(types, kNalPps)) && !(types & slices);
}

// Zero selects the fallback; other sides are rounded down to even and raised to at least 2: 751
// gives 750, while 1 or a negative side gives 2.
int evenSide(int side, int fallback)
{
    if (side == 0)
        return fallback;
    return std::max(side & ~1, 2);
}

}  // namespace

VideoPipeline::VideoPipeline() = default;

VideoPipeline::~VideoPipeline()
{
    std::lock_guard lock(codecMutex_);
    releaseCodec();
    presenter_.close();
}

bool VideoPipeline::init(kv::video::VideoSurface* window, int width, int height, std::string& error)
{
    std::lock_guard lock(codecMutex_);
    window_ = window;
    rot90_ = false;
    width_ = evenSide(width, 750);
    height_ = evenSide(height, 1334);
    {
        // Discards a request left from before, which would otherwise override the size given here
        // at the first present. The lock order is codecMutex_ then geometryMutex_, the same as
        // when a present applies the geometry.
        std::lock_guard geometry(geometryMutex_);
        pendingWidth_ = pendingHeight_ = 0;
        pendingRot90_ = -1;
    }
    if (!createDevice(error) || !openCodec(error))
        return false;
    std::printf("decoder ready name=%s hardware=%d %ux%u\n", name().c_str(), int(hardware_), unsigned(width_),
                unsigned(height_));
    return true;
}

bool VideoPipeline::createDevice(std::string& error)
{
    if (!presenter_.open(window_, QSize(width_, height_), error))
        return false;
    // The probe only feeds the log line; its result does not change which decoder is opened.
    const kv::video::HardwareProbe probe = kv::video::probeVaapiH264();
    std::printf("vaapi: %s; decoding in software%s\n", probe.note.c_str(),
                probe.decodes ? " (the presenter draws from memory, a hardware frame would be copied back)" : "");
    return true;
}

bool VideoPipeline::openCodec(std::string& error)
{
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* decoder = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!decoder) {
        error = "avcodec_find_decoder H264 failed";
        return false;
    }
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_) {
        error = "avcodec_alloc_context3 failed";
        return false;
    }
    codec_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Frame threads hold back one frame each; one thread, slice threading at most.
    codec_->thread_count = 1;
    codec_->thread_type = FF_THREAD_SLICE;
    codec_->pkt_timebase = AVRational{1, 1000};
    // Makes the decoder report damaged input as an error instead of concealing it, so decode() can
    // answer Rejected.
    codec_->err_recognition |= AV_EF_EXPLODE;
    const int rc = avcodec_open2(codec_, decoder, nullptr);
    if (rc < 0) {
        avcodec_free_context(&codec_);
        error = ffmpegErrorText("avcodec_open2", rc);
        return false;
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    pending_ = av_frame_alloc();
    if (!packet_ || !frame_ || !pending_) {
        // Some of the allocations may have succeeded; releaseCodec() copes with a partial set and
        // leaves codec_ null, which makes decode() answer NothingToDo.
        releaseCodec();
        error = "ffmpeg parser/packet/frame alloc failed";
        return false;
    }
    hardware_ = false;
    setName(kSoftwareName);
    return true;
}

void VideoPipeline::releaseCodec()
{
    // Each of these calls accepts a null pointer and sets the pointer to null, so releasing twice
    // does no harm. A decoded frame still held back in pending_ is lost with the codec.
    av_frame_free(&pending_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
}

void VideoPipeline::setName(const char* name)
{
    std::lock_guard lock(nameMutex_);
    name_ = name;
}

std::string VideoPipeline::name() const
{
    std::lock_guard lock(nameMutex_);
    return name_;
}

bool VideoPipeline::checkDeviceLost()
{
    // Once set, the flag stays until reinitDevice() clears it, so the loss is printed here only
    // when first noticed.
    if (deviceLost_)
        return true;
    if (!presenter_.deviceLost())
        return false;
    std::printf("device removed\n");
    deviceLost_ = true;
    return true;
}

DecodeResult VideoPipeline::decode(const std::uint8_t* bytes, std::size_t size, bool newest)
{
    std::lock_guard lock(codecMutex_);
    if (deviceLost_)
        return DecodeResult::DeviceLost;
    // av_new_packet takes the size as an int, hence the upper bound.
    if (!codec_ || !bytes || size == 0 || size > std::size_t(INT_MAX))
        return DecodeResult::NothingToDo;
    av_packet_unref(packet_);
    // The copy is needed because the decoder may read past the end of its input; av_new_packet
    // adds the padding for that, which the caller's buffer need not have.
    if (av_new_packet(packet_, int(size)) < 0)
        return DecodeResult::NothingToDo;
    std::memcpy(packet_->data, bytes, size);

    int rc = avcodec_send_packet(codec_, packet_);
    // At most 6 sends with 5 pauses of 10 ms between them, so a decoder that keeps refusing costs
    // about 50 ms, during which codecMutex_ stays held and a reset or rebuild has to wait.
    for (int sends = 1; rc == AVERROR(EAGAIN) && sends < kMaxSends; ++sends) {
        // Output must be taken before input is accepted again.
        drainFrames();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        rc = avcodec_send_packet(codec_, packet_);
    }
    if (checkDeviceLost())
        return DecodeResult::DeviceLost;
    if (rc == AVERROR(EAGAIN))
        return DecodeResult::Stalled;
    // Parameter sets in a message of their own are kept by the decoder, which still answers "no
    // frame" for the packet: nothing to decode yet, but no fault either.
    const bool setsOnly = rc == AVERROR_INVALIDDATA && onlyParameterSets(bytes, size);
    if (rc < 0 && rc != AVERROR_EOF && !setsOnly) {
        std::printf("send_packet err=%d n=%zu\n", rc, size);
        return DecodeResult::Rejected;
    }
    drainFrames();
    // buf[0] is set only while pending_ holds a picture. That picture may come from an earlier
    // call made with newest false, so a packet that yields no frame itself can still bring one to
    // the window.
    if (newest && pending_->buf[0])
        presentPending();
    if (checkDeviceLost())
        return DecodeResult::DeviceLost;
    return setsOnly ? DecodeResult::NothingToDo : DecodeResult::Accepted;
}

void VideoPipeline::drainFrames()
{
    for (int i = 0; i < kMaxFramesPerDrain && avcodec_receive_frame(codec_, frame_) == 0; ++i) {
        // av_frame_move_ref overwrites its target without freeing it, so the older picture must be
        // released first. When three frames come out of one drain, only the third remains.
        av_frame_unref(pending_);
        av_frame_move_ref(pending_, frame_);
    }
}

void VideoPipeline::presentPending()
{
    // Must come before rot90_ is read, so that this picture is already drawn with the newly
    // requested rotation and size.
    applyGeometry();
    const kv::video::Rotation rotation = rot90_ ? kv::video::Rotation::Clockwise270 : kv::video::Rotation::None;
    switch (presenter_.present(*pending_, rotation)) {
    case kv::video::PresentResult::Shown:
        if (framesShown_ == 0)
            std::printf("present software fmt=%d sw=%d\n", pending_->format, pending_->format);
        ++framesShown_;
        break;
    case kv::video::PresentResult::DeviceLost:
        std::printf("Present device lost\n");
        deviceLost_ = true;
        break;
    case kv::video::PresentResult::Failed:
        if (framesShown_ == 0)
            std::printf("present miss fmt=%d sw=%d\n", pending_->format, pending_->format);
        break;
    }
    // Released whatever the outcome: a picture that failed to present is not tried again, and the
    // next decode does not show it a second time.
    av_frame_unref(pending_);
}

void VideoPipeline::setGeometry(int width, int height, bool rot90)
{
    std::lock_guard lock(geometryMutex_);
    // Overwrites a request not yet applied, so of several calls between two presents only the last
    // takes effect.
    pendingWidth_ = width < 2 ? 2 : width & ~1;
    pendingHeight_ = height < 2 ? 2 : height & ~1;
    pendingRot90_ = rot90 ? 1 : 0;
}

void VideoPipeline::applyGeometry()
{
    int width = 0, height = 0, rot90 = -1;
    {
        std::lock_guard lock(geometryMutex_);
        // Swapping with the "none" values takes the request and clears it in one locked step; a
        // request arriving later waits for the next present.
        std::swap(width, pendingWidth_);
        std::swap(height, pendingHeight_);
        std::swap(rot90, pendingRot90_);
    }
    if (width == 0 && height == 0 && rot90 < 0)
        return;
    width = width ? width : width_.load();
    height = height ? height : height_.load();
    const bool turned = rot90 < 0 ? rot90_.load() : rot90 == 1;
    // Repeating the current geometry must not cost a resize of the presenter.
    if (width == width_ && height == height_ && turned == rot90_)
        return;
    presenter_.resize(QSize(width, height));
    width_ = width;
    height_ = height;
    rot90_ = turned;
    std::printf("present geom %ux%u rot90=%d\n", unsigned(width), unsigned(height), int(turned));
}

bool VideoPipeline::resetCodec(std::string& error)
{
    std::lock_guard lock(codecMutex_);
    if (!checkDeviceLost()) {
        // The old codec has to go first, since openCodec() overwrites the pointers without freeing
        // what they hold.
        releaseCodec();
        hardware_ = false;
        setName("");
        if (!openCodec(error))
            return false;
        std::printf("decoder reset codec name=%s hardware=%d\n", name().c_str(), int(hardware_));
        return true;
    }
    error = "device removed";
    return false;
}

bool VideoPipeline::reinitDevice(std::string& error)
{
    std::lock_guard lock(codecMutex_);
    releaseCodec();
    presenter_.close();
    hardware_ = false;
    deviceLost_ = false;
    setName("");
    // Only init() sets the window, so a rebuild before it has nothing to open. Otherwise the
    // presenter reopens at the current width_ and height_.
    if (!window_) {
        error = "no hwnd";
        return false;
    }
    if (!createDevice(error) || !openCodec(error))
        return false;
    std::printf("decoder reinit device name=%s hardware=%d\n", name().c_str(), int(hardware_));
    return true;
}

}  // namespace kvcast
