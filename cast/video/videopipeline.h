// The H.264 decoder and the presenter of the video window.
//
// Each media message (one whole access unit) goes straight to the decoder: no parser, low delay, no
// frame threads. Decoding is in software: VA-API is probed when the presenter is opened, but the
// presenter draws from memory, so a hardware frame would have to be copied back, which costs more
// than decoding in software.
//
// Threads: init() and reinitDevice() run on the UI thread, decode() and resetCodec() on the decode
// thread, setGeometry() on any thread. The codec and the presenter are used under one lock, so a
// rebuild on the UI thread waits for a decode in progress and a decode never sees a codec being freed.
#pragma once

#include "cast/video/washtrigger.h"
#include "platform/video/video.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace kvcast {

class VideoPipeline {
public:
    VideoPipeline();
    ~VideoPipeline();
    VideoPipeline(const VideoPipeline&) = delete;
    VideoPipeline& operator=(const VideoPipeline&) = delete;

    // Opens the presenter on the window at width x height (0 gives 750 x 1334) and the decoder.
    bool init(kv::video::VideoSurface* window, int width, int height, std::string& error);

    // Decodes one access unit (a message of parameter sets alone gives NothingToDo). newest is false when a later
    // packet is already waiting: the frame is then decoded but kept back, and only the newest decoded frame reaches the
    // window.
    DecodeResult decode(const std::uint8_t* bytes, std::size_t size, bool newest = true);

    // Requests an output size (each side at least 2, rounded down to even) and rotation; applied
    // before the next present.
    void setGeometry(int width, int height, bool rot90);

    // Reopens the decoder on the same presenter; fails with "device removed" when the device is lost.
    bool resetCodec(std::string& error);
    // Rebuilds presenter and decoder (after the device was lost).
    bool reinitDevice(std::string& error);

    std::string name() const;
    bool hardware() const { return hardware_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool rot90() const { return rot90_; }
    bool deviceLost() const { return deviceLost_; }
    std::uint64_t framesShown() const { return framesShown_; }

    // The stand-in device, for injecting its failures.
    kv::video::VideoPresenter& presenter() { return presenter_; }

private:
    bool createDevice(std::string& error);
    bool openCodec(std::string& error);
    void releaseCodec();
    void setName(const char* name);
    bool checkDeviceLost();
    void drainFrames();
    void presentPending();
    void applyGeometry();

    kv::video::VideoSurface* window_ = nullptr;
    kv::video::VideoPresenter presenter_;

    std::mutex codecMutex_;  // codec objects and presenter
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* pending_ = nullptr;  // newest decoded frame not yet presented

    std::atomic<int> width_{750};
    std::atomic<int> height_{1334};
    std::atomic<bool> rot90_{false};
    std::atomic<bool> hardware_{false};
    std::atomic<bool> deviceLost_{false};
    std::atomic<std::uint64_t> framesShown_{0};

    mutable std::mutex nameMutex_;
    std::string name_;

    std::mutex geometryMutex_;
    int pendingWidth_ = 0;  // 0: none
    int pendingHeight_ = 0;
    int pendingRot90_ = -1;  // -1: none
};

}  // namespace kvcast
