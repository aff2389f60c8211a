// The video child of the cast window ("KvCastVideo"): black with a connecting text until the first
// frame, then covered by the presenter's pictures.
#pragma once

#include "platform/video/video.h"
#include "platform/win/win.h"

#include <functional>

namespace kvcast {

// Painting only; mouse input joins it with the touch handling. firstFrameShown is read at each paint.
kv::win::WndProc castVideoWndProc(std::function<bool()> firstFrameShown);

// The presenter's surface over a video child: each picture is handed to the window as its presented
// frame (shared, not copied), shown above the child's own painting.
class VideoChildSurface : public kv::video::VideoSurface {
public:
    explicit VideoChildSurface(kv::win::Hwnd child)
        : child_(child)
    {
    }
    bool show(const QImage& picture) override;
    QSize displaySize() const override;
    kv::win::Hwnd window() const { return child_; }

private:
    const kv::win::Hwnd child_;
};

}  // namespace kvcast
