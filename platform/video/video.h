// The viewer's presenter: decoded frames become pictures in the video window.
//
// Stands where a graphics device with a swap chain on the video window would be. A presenter is
// "opened" on a surface at an output size (the swap chain's size), takes decoded frames in any
// software pixel format, converts, scales and rotates them with libswscale straight into one of its
// back buffers and hands that buffer to the surface. The failures a graphics device has (none to
// open, lost while running, a present that fails) can be injected so that callers' recovery paths
// run in tests.
//
// Threads: open(), close() and present() must not run at the same time (the caller serialises them);
// injectFault() and deviceLost() may be called from any thread.
#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct AVFrame;

namespace kv::video {

// The window pictures go to. show() is called on the presenting thread with a BGRA picture of the
// surface's display size, or of the presenter's output size when the surface has none; the surface keeps the image (a
// shallow copy, no pixels are copied) until the next show() and paints it whenever its window repaints. The presenter
// never writes into an image the surface still holds. Returns false when the picture cannot be shown (window gone).
class VideoSurface {
public:
    virtual ~VideoSurface() = default;
    virtual bool show(const QImage& picture) = 0;
    // The size the window shows pictures at (presenting thread). Pictures are scaled straight to it,
    // in the one conversion pass, so the window draws them 1:1 instead of stretching them again.
    virtual QSize displaySize() const { return {}; }
};

// How the frame is turned on its way to the surface. Landscape shows the device's portrait frame
// turned by 270 degrees clockwise (a quarter turn to the left).
enum class Rotation { None, Clockwise270 };

enum class PresentResult { Shown, Failed, DeviceLost };

enum class Fault {
    NoDevice,  // the next open() fails as if no graphics device were there
    DeviceLost,  // the device is lost now: every present reports it until the next open()
    PresentFailure,  // the next present() fails once (device stays usable)
};

class VideoPresenter {
public:
    VideoPresenter();
    ~VideoPresenter();
    VideoPresenter(const VideoPresenter&) = delete;
    VideoPresenter& operator=(const VideoPresenter&) = delete;

    // Binds to the surface with the given output size (each side at least 2). Clears a lost device.
    bool open(VideoSurface* surface, QSize size, std::string& error);
    void close();
    bool isOpen() const;

    // Changes the output size; later presents use it.
    void resize(QSize size);
    QSize size() const;

    // Converts the frame (software pixel formats only) to BGRA at the output size, turned as asked,
    // and shows it.
    PresentResult present(const AVFrame& frame, Rotation rotation);

    bool deviceLost() const;
    void injectFault(Fault fault);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Whether this machine decodes H.264 in hardware through VA-API: a device must open and a test
// frame must decode to a hardware surface. note says what was found, for the diagnostics line.
struct HardwareProbe {
    bool decodes = false;
    std::string note;
};
HardwareProbe probeVaapiH264();

// The probe's test frame: one 64x64 mid-grey IDR picture with its parameter sets (Annex B).
std::span<const std::uint8_t> h264TestFrame();

}  // namespace kv::video
