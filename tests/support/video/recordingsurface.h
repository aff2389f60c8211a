// A video surface that keeps every picture shown to it, for reading pixels in tests.
#pragma once

#include "platform/video/video.h"

#include <QImage>

#include <cstddef>
#include <mutex>
#include <vector>

namespace kvtest {

class RecordingSurface : public kv::video::VideoSurface {
public:
    bool show(const QImage& picture) override
    {
        std::lock_guard lock(mutex_);
        if (keepAll_)
            shown_.push_back(picture);
        else
            shown_.assign(1, picture);
        ++count_;
        return accept_;
    }

    QImage last() const
    {
        std::lock_guard lock(mutex_);
        return shown_.empty() ? QImage() : shown_.back();
    }
    std::vector<QImage> all() const
    {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::size_t count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Keep every picture (default: only the last, as a window does).
    void keepAll(bool keep)
    {
        std::lock_guard lock(mutex_);
        keepAll_ = keep;
    }
    void setAccept(bool accept)
    {
        std::lock_guard lock(mutex_);
        accept_ = accept;
    }

private:
    mutable std::mutex mutex_;
    std::vector<QImage> shown_;
    std::size_t count_ = 0;
    bool keepAll_ = false;
    bool accept_ = true;
};

}  // namespace kvtest
