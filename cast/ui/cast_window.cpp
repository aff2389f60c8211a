/*
 * Registers the cast window's classes, creates the window and answers its messages. Hooks given at
 * registration supply the status, take clicks and receive messages not settled here, so
 * registerCastWindowClasses has to run before createCastWindow. The messages work on the shared
 * castWindowState: its geometry gives the layout, and the layout serves hit testing, hover and
 * painting. A change of hover or device invalidates the chrome, and WM_PAINT then draws it.
 */
#include "cast/ui/cast_window.h"

#include "cast/session/cast_state.h"
#include "cast/ui/chrome_cache.h"
#include "cast/ui/size_rules.h"
#include "cast/ui/video_child.h"
#include "cast/ui/window_geometry.h"

namespace kvcast {

namespace win = kv::win;

namespace {

CastWindowHooks& hooks()
{
    // Created empty on first use. Callers test each hook before the call and fall back to default
    // processing or a default status, so a hook may be left out.
    static CastWindowHooks installed;
    return installed;
}

win::LRESULT passOn(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    if (hooks().otherMessages)
        return hooks().otherMessages(window, message, wParam, lParam);
    return win::defWindowProc(window, message, wParam, lParam);
}

ChromeCache& chromeCache()
{
    static ChromeCache cache;
    return cache;
}

// The whole client in one memory bitmap (kept up to date between paints), copied around the video
// child so that a chrome repaint never draws over the video.
void paintWindow(win::Hwnd window)
{
    win::PaintStruct ps;
    win::Canvas* canvas = win::beginPaint(window, ps);
    if (!canvas)
        return;
    const CastWindowState& state = castWindowState();
    const win::Bitmap& chrome = chromeCache().picture(ChromeView{.layout = state.layout,
                                                                 .status = castChromeStatus(),
                                                                 .dark = darkTheme,
                                                                 .topmost = state.topmost,
                                                                 .hoverPart = state.hoverPart,
                                                                 .deviceId = state.deviceId},
                                                      castWindowSize(state.geometry));
    canvas->excludeClipRect(videoChildRect(state.geometry));
    canvas->drawBitmap(chrome, 0, 0);
    win::endPaint(window, ps);
}

void setHover(win::Hwnd window, int part)
{
    CastWindowState& state = castWindowState();
    // Mouse moves come in a stream; without this test each one would repaint the chrome.
    if (state.hoverPart == part)
        return;
    state.hoverPart = part;
    invalidateChrome(window);
}

// A left press offered to the chrome first; default processing for the rest (the caption drags).
win::LRESULT leftPress(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::Point client)
{
    // Returning 0 without default processing keeps Windows from starting a caption drag when the
    // chrome has used the press.
    if (hooks().chromeClick && hooks().chromeClick(window, client.x, client.y))
        return 0;
    return win::defWindowProc(window, message, wParam, lParam);
}

// For messages whose lParam holds screen coordinates, such as WM_NCHITTEST and the non-client
// button messages. WM_MOUSEMOVE and WM_LBUTTONDOWN already bring client coordinates.
win::Point screenPointToClient(win::Hwnd window, win::LPARAM lParam)
{
    win::Point p{win::xFromLParam(lParam), win::yFromLParam(lParam)};
    win::screenToClient(window, p);
    return p;
}

}  // namespace

ChromeStatus castChromeStatus()
{
    return hooks().status ? hooks().status() : ChromeStatus{};
}

win::LRESULT castWndProc(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    CastWindowState& state = castWindowState();
    switch (message) {
    case win::WM_CREATE:
        // Answering WM_CREATE with -1 makes the creation fail, so createCastWindow returns 0.
        if (!createVideoChild(window))
            return -1;
        // Computed before the hook sees WM_CREATE and before a hit test or paint needs the
        // rectangles.
        state.layout = computeLayout(state.geometry);
        win::invalidateRect(window, nullptr, false);
        return passOn(window, message, wParam, lParam);
    case win::WM_SIZE:
        // Minimising reports an empty client, which is no size to take the panel width from.
        if (wParam != win::SIZE_MINIMIZED)
            applyClientSize(window, win::loWord(std::uint64_t(lParam)), win::hiWord(std::uint64_t(lParam)));
        return 0;
    case win::WM_SIZING:
        // lParam points at the rectangle being dragged. It is corrected in place, and the 1 tells
        // Windows that the message was handled.
        correctSizingRect(wParam, *reinterpret_cast<win::Rect*>(lParam));
        return 1;
    case win::WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<win::MinMaxInfo*>(lParam);
        const TrackLimits limits = trackLimits(state.geometry.landscape);
        info->minTrackSize = limits.minSize;
        info->maxTrackSize = limits.maxSize;
        return 0;
    }
    case win::WM_PAINT:
        paintWindow(window);
        return 0;
    // Claims the background as erased, so the black class brush is not painted ahead of the
    // chrome, which would flicker.
    case win::WM_ERASEBKGND:
        return 1;
    case win::WM_NCHITTEST: {
        const win::Point p = screenPointToClient(window, lParam);
        // This answer decides what comes next: HTCLIENT leads to WM_MOUSEMOVE and WM_LBUTTONDOWN,
        // while the caption and corner codes lead to the non-client presses below, where default
        // processing drags or sizes the window.
        return chromeHitTest(state.layout, p.x, p.y);
    }
    case win::WM_MOUSEMOVE:
        // Asked for again on each move, since Windows ends the tracking once it has delivered
        // WM_MOUSELEAVE.
        win::trackMouseLeave(window);
        setHover(window, hoverPartAt(state.layout, win::xFromLParam(lParam), win::yFromLParam(lParam)));
        return 0;
    case win::WM_MOUSELEAVE:
        state.hoverPart = kPartNone;
        invalidateChrome(window);
        return 0;
    case win::WM_LBUTTONDOWN:
        return leftPress(window, message, wParam, lParam, {win::xFromLParam(lParam), win::yFromLParam(lParam)});
    // A quick second press arrives as a double click in place of a press. Both take the same path,
    // so chromeClick is offered either one.
    case win::WM_NCLBUTTONDOWN:
    case win::WM_NCLBUTTONDBLCLK:
        return leftPress(window, message, wParam, lParam, screenPointToClient(window, lParam));
    case win::WM_KEYDOWN:
        if (wParam == win::VK_ESCAPE) {
            win::destroyWindow(window);
            return 0;
        }
        return passOn(window, message, wParam, lParam);
    case win::WM_DESTROY:
        forgetVideoChild();
        return passOn(window, message, wParam, lParam);
    default:
        return passOn(window, message, wParam, lParam);
    }
}

bool registerCastWindowClasses(CastWindowHooks installed)
{
    hooks() = std::move(installed);
    // The lambda asks for the status at each call, so the video child's procedure gets the current
    // first-frame state and not the one at registration.
    const bool video = win::registerClass({.name = "KvCastVideo",
                                           .proc = castVideoWndProc([] { return castChromeStatus().firstFrameShown; }),
                                           .style = 0,
                                           .background = win::ClassBackground::Black});
    const bool main = win::registerClass({.name = "KvPcCast",
                                          .proc = castWndProc,
                                          .style = win::CS_DROPSHADOW,
                                          .background = win::ClassBackground::Black});
    return video && main;
}

void showCastDevice(win::Hwnd window, const std::string& deviceId)
{
    castWindowState().deviceId = deviceId;
    win::setWindowText(window, "iPhone(" + deviceId + ")");
    invalidateChrome(window);
}

win::Hwnd createCastWindow(const std::string& deviceId)
{
    // Has to come before createWindow, because WM_CREATE arrives inside that call and computes the
    // layout from this state.
    resetCastWindowState(deviceId, hooks().videoGeometry);
    // 390 x 640 is the default video area of 340 x 604 plus 50 for the side column and 36 for the
    // title strip. The class name must match the one registered above.
    const win::Hwnd window =
        win::createWindow(win::WS_EX_APPWINDOW, "KvPcCast", "云机",
                          win::WS_POPUP | win::WS_VISIBLE | win::WS_CLIPCHILDREN | win::WS_MINIMIZEBOX,
                          win::CW_USEDEFAULT, win::CW_USEDEFAULT, 390, 640, 0, 0, nullptr);
    if (!window)
        return 0;
    win::setWindowText(window, "iPhone(" + deviceId + ")");
    placeCastWindow(window);
    win::showWindow(window, win::SW_SHOW);
    win::updateWindow(window);
    // The zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE; the call raises the window among
    // its peers and leaves its place and size alone.
    win::setWindowPos(window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_SHOWWINDOW | win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::setForegroundWindow(window);
    return window;
}

}  // namespace kvcast
