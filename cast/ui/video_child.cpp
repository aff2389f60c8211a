/*
 * Paints the video child, routes its messages and connects the presenter to its window. The window
 * procedure answers WM_PAINT itself, offers everything else to the shared touch input, and passes
 * on to the default procedure what that declines. The surface methods forward to the window layer
 * with the child's handle.
 */
#include "cast/ui/video_child.h"

#include "cast/ui/chrome_palette.h"
#include "cast/ui/touch_input.h"

namespace kvcast {

namespace win = kv::win;

namespace {

void paintVideoChild(win::Hwnd window, bool firstFrameShown)
{
    win::PaintStruct ps;
    win::Canvas* canvas = win::beginPaint(window, ps);
    if (!canvas)
        return;
    win::Rect client;
    win::getClientRect(window, client);
    canvas->fillRect(client, 0xFF000000);
    if (!firstFrameShown)
        canvas->drawText("正在连接云机…", {0, 0, float(client.width()), float(client.height())}, makeUiFont(13, 400),
                         0xFFA0A0A0, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
    win::endPaint(window, ps);
}

}  // namespace

win::WndProc castVideoWndProc(std::function<bool()> firstFrameShown)
{
    return [firstFrameShown = std::move(firstFrameShown)](win::Hwnd window, win::UINT message, win::WPARAM wParam,
                                                          win::LPARAM lParam) -> win::LRESULT {
        if (message == win::WM_PAINT) {
            // An empty function counts as no frame yet, so the connecting text stays.
            paintVideoChild(window, firstFrameShown && firstFrameShown());
            return 0;
        }
        // A message taken here must not reach defWindowProc as well, hence the immediate return of
        // 0.
        if (castTouchInput().handleMouseMessage(window, message, wParam, lParam))
            return 0;
        return win::defWindowProc(window, message, wParam, lParam);
    };
}

bool VideoChildSurface::show(const QImage& picture)
{
    return win::presentImage(child_, picture);
}

QSize VideoChildSurface::displaySize() const
{
    return win::presentSize(child_);
}

}  // namespace kvcast
