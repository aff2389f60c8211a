#include "platform/video/video.h"

#include "platform/video/frameconverter.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <array>
#include <atomic>

namespace kv::video {

namespace {

constexpr int kBufferCount = 3;
constexpr int kRowAlign = 64;

// A BGRA picture whose rows start on 64-byte boundaries, so libswscale writes it with its SIMD paths.
QImage allocatePicture(QSize size)
{
    const int stride = (size.width() * 4 + kRowAlign - 1) & ~(kRowAlign - 1);
    auto* bits = static_cast<uchar*>(av_malloc(std::size_t(stride) * std::size_t(size.height())));
    if (!bits)
        return {};
    return QImage(bits, size.width(), size.height(), stride, QImage::Format_RGB32, av_free, bits);
}

QSize atLeastTwo(QSize size)
{
    return QSize(std::max(size.width(), 2), std::max(size.height(), 2));
}

}  // namespace

struct VideoPresenter::Impl {
    VideoSurface* surface = nullptr;
    QSize size;
    std::atomic<bool> lost{false};
    std::atomic<bool> failNextOpen{false};
    std::atomic<bool> failNextPresent{false};
    FrameConverter converter;
    // Back buffers. One is being filled while the surface may still paint the others; a buffer the
    // surface still holds is never written to.
    std::array<QImage, kBufferCount> buffers;
    int nextReplaced = 0;

    QImage* backBuffer(QSize wanted)
    {
        for (QImage& buffer : buffers) {
            if (buffer.size() == wanted && buffer.isDetached())
                return &buffer;
        }
        // Every buffer of this size is still held by the surface (or the size changed): replace one;
        // the surface keeps its copy alive for as long as it needs it.
        QImage& slot = buffers[nextReplaced];
        nextReplaced = (nextReplaced + 1) % kBufferCount;
        slot = allocatePicture(wanted);
        return slot.isNull() ? nullptr : &slot;
    }
};

VideoPresenter::VideoPresenter()
    : d(std::make_unique<Impl>())
{
}

VideoPresenter::~VideoPresenter() = default;

bool VideoPresenter::open(VideoSurface* surface, QSize size, std::string& error)
{
    close();
    if (d->failNextOpen.exchange(false)) {
        error = "no video device";
        return false;
    }
    if (!surface) {
        error = "no video surface";
        return false;
    }
    d->surface = surface;
    d->size = atLeastTwo(size);
    d->lost = false;
    return true;
}

void VideoPresenter::close()
{
    d->surface = nullptr;
    d->buffers = {};
}

bool VideoPresenter::isOpen() const
{
    return d->surface != nullptr;
}

void VideoPresenter::resize(QSize size)
{
    d->size = atLeastTwo(size);
}

QSize VideoPresenter::size() const
{
    return d->size;
}

PresentResult VideoPresenter::present(const AVFrame& frame, Rotation rotation)
{
    if (d->lost)
        return PresentResult::DeviceLost;
    if (!d->surface || d->failNextPresent.exchange(false))
        return PresentResult::Failed;
    const QSize shown = d->surface->displaySize();
    const QSize out = shown.width() >= 2 && shown.height() >= 2 ? shown : d->size;
    QImage* picture = d->backBuffer(out);
    if (!picture || !d->converter.convert(frame, rotation, picture->bits(), int(picture->bytesPerLine()), out))
        return PresentResult::Failed;
    return d->surface->show(*picture) ? PresentResult::Shown : PresentResult::Failed;
}

bool VideoPresenter::deviceLost() const
{
    return d->lost;
}

void VideoPresenter::injectFault(Fault fault)
{
    switch (fault) {
    case Fault::NoDevice:
        d->failNextOpen = true;
        break;
    case Fault::DeviceLost:
        d->lost = true;
        break;
    case Fault::PresentFailure:
        d->failNextPresent = true;
        break;
    }
}

}  // namespace kv::video
