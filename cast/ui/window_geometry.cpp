/*
 * Keeps the cast window, its video child and the presenter in step with one shared geometry. A
 * size change first updates the panel width or orientation in that geometry, then forces the
 * window to the exact size derived from it, and last runs relayOut for everything that depends on
 * the size. The geometry and layout belong to the UI thread; other threads get the packed video
 * size and the child's handle through atomics. resetCastWindowState must run before a new window
 * creates its child and is placed.
 */
#include "cast/ui/window_geometry.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/placement.h"
#include "cast/ui/size_rules.h"
#include "cast/ui/video_child.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace kvcast {

namespace win = kv::win;

namespace {

// Copies for other threads: the video area (W | H << 16) and the video child.
std::atomic<std::uint32_t> chromeSize{340 | (604u << 16)};
// 0 while there is no child: before createVideoChild succeeds and after forgetVideoChild.
std::atomic<win::Hwnd> videoChild{0};

// UI thread.
std::unique_ptr<VideoChildSurface> videoSurface;
// Takes the child's client width and height and whether the geometry is landscape; may be empty,
// then relayOut skips it.
std::function<void(int, int, bool)> tellPresenter;
win::Rect videoChildPlaced;

// Both sides go into one atomic word, so a reader never pairs a new width with an old height. Each
// must fit in 16 bits.
void publishSize(const CastGeometry& g)
{
    chromeSize = std::uint32_t(g.videoWidth) | (std::uint32_t(g.videoHeight) << 16);
}

// The window made exactly the size of the geometry without moving it, ignoring its own WM_SIZE.
void resizeToGeometry(win::Hwnd window, win::UINT extraFlags)
{
    CastWindowState& state = castWindowState();
    const win::Point size = castWindowSize(state.geometry);
    // applyClientSize returns at once while this is set, so a WM_SIZE delivered during
    // setWindowPos cannot start a second round of sizing. Callers therefore run relayOut
    // themselves.
    state.resizeGuard = true;
    win::setWindowPos(window, 0, 0, 0, size.x, size.y, win::SWP_NOMOVE | win::SWP_NOZORDER | extraFlags);
    state.resizeGuard = false;
}

void setRoundRegion(win::Hwnd window)
{
    const CastGeometry& g = castWindowState().geometry;
    const win::Region region = win::roundRectRegion(0, 0, g.videoWidth + 51, g.videoHeight + 37, 22, 22);
    win::setWindowRegion(window, &region, true);
}

// Everything that follows a new size: region, layout, video child, presenter, a full repaint.
void relayOut(win::Hwnd window)
{
    CastWindowState& state = castWindowState();
    setRoundRegion(window);
    state.layout = computeLayout(state.geometry);
    publishSize(state.geometry);
    // Moved before its client size is read below, so that the presenter is told the new size and
    // not the previous one.
    moveVideoChild();
    if (tellPresenter) {
        win::Rect client;
        win::getClientRect(videoChild, client);
        // An empty client area is reported as 2 x 2, never as zero.
        tellPresenter(std::max(client.width(), 2), std::max(client.height(), 2), state.geometry.landscape);
    }
    win::invalidateRect(window, nullptr, false);
}

}  // namespace

CastWindowState& castWindowState()
{
    static CastWindowState state;
    return state;
}

void resetCastWindowState(const std::string& deviceId, std::function<void(int, int, bool)> videoGeometry)
{
    tellPresenter = std::move(videoGeometry);
    CastWindowState& state = castWindowState();
    // The whole state is replaced, so the panel width, layout and device id have to be set after
    // this line.
    state = CastWindowState{};
    setPanelWidth(state.geometry, kInitialPanelWidth);
    state.layout = computeLayout(state.geometry);
    state.deviceId = deviceId;
    publishSize(state.geometry);
    videoChildPlaced = {};
}

bool createVideoChild(win::Hwnd window)
{
    const win::Rect r = videoChildRect(castWindowState().geometry);
    const win::Hwnd child =
        win::createWindow(0, "KvCastVideo", "", win::WS_CHILD | win::WS_VISIBLE | win::WS_CLIPSIBLINGS, r.left, r.top,
                          r.width(), r.height(), window, 0, nullptr);
    if (!child)
        return false;
    // Remembered so that a later moveVideoChild to the same rectangle does nothing.
    videoChildPlaced = r;
    // This destroys the surface of an earlier child: a pointer from castVideoSurface is valid only
    // until the next child is created.
    videoSurface = std::make_unique<VideoChildSurface>(child);
    videoChild = child;
    return true;
}

void correctSizingRect(win::WPARAM edge, win::Rect& rect)
{
    CastGeometry& g = castWindowState().geometry;
    // The first castWindowSize is that of the geometry before the change, the one below that of
    // the new panel width, so the two steps cannot be swapped. Nothing is laid out here; that
    // happens in applyClientSize.
    setPanelWidth(g, sizingPanelWidth(edge, rect, castWindowSize(g), g.landscape));
    fitSizingRect(edge, rect, castWindowSize(g));
}

void applyClientSize(win::Hwnd window, int clientWidth, int clientHeight)
{
    CastWindowState& state = castWindowState();
    if (state.resizeGuard)
        return;
    setPanelWidth(state.geometry, sizedPanelWidth(clientWidth, clientHeight, state.geometry.landscape));
    const win::Point size = castWindowSize(state.geometry);
    // Skipped when the client already has the exact size, as after a drag that correctSizingRect
    // has fitted. relayOut is needed either way, because the child and presenter have not followed
    // yet.
    if (clientWidth != size.x || clientHeight != size.y)
        resizeToGeometry(window, win::SWP_NOCOPYBITS);
    relayOut(window);
}

void placeCastWindow(win::Hwnd window)
{
    CastWindowState& state = castWindowState();
    // Held until the region is set, so the WM_SIZE of the placement does not go through
    // applyClientSize.
    state.resizeGuard = true;
    win::Rect work;
    if (!win::getWorkArea(window, work))
        work = win::systemWorkArea();
    // A popup has no frame: the window is exactly its client.
    const win::Point size = castWindowSize(state.geometry);
    const CastConfig& config = castConfig();
    int slot = config.slot;
    // A negative slot asks for an automatic one: the number of other visible cast windows. With
    // two already open, this window gets slot 2; the first gets 0.
    if (slot < 0) {
        slot = 0;
        for (win::Hwnd other : win::enumWindows())
            if (other != window && win::getClassName(other) == "KvPcCast" && win::isWindowVisible(other))
                ++slot;
    }
    const SlotPlacement placed = placeBySlot(work, size, slot);
    win::setWindowPos(window, 0, placed.position.x, placed.position.y, size.x, size.y, win::SWP_NOZORDER);
    // The guard kept applyClientSize from doing this for the new size.
    setRoundRegion(window);
    state.resizeGuard = false;
    logEvent("place view=%dx%d win=%dx%d stream=%dx%d fps=%d bps=%u slot=%d pos=%d,%d", state.geometry.videoWidth,
             state.geometry.videoHeight, size.x, size.y, config.width, config.height, config.fps, config.bps,
             placed.slot, placed.position.x, placed.position.y);
}

void rotateCastWindow(win::Hwnd window)
{
    CastWindowState& state = castWindowState();
    state.geometry.landscape = !state.geometry.landscape;
    // The panel width keeps its value; it is applied again after the flip so that the sizes
    // depending on it follow the new orientation before the window is resized to them.
    setPanelWidth(state.geometry, state.geometry.panelWidth);
    resizeToGeometry(window, 0);
    relayOut(window);
    logEvent("rotate land=%d view=%dx%d pw=%d", state.geometry.landscape ? 1 : 0, state.geometry.videoWidth,
             state.geometry.videoHeight, state.geometry.panelWidth);
}

void moveVideoChild()
{
    const win::Rect r = videoChildRect(castWindowState().geometry);
    // Without a child the remembered rectangle is left alone, so it always describes a placement
    // that was really made.
    if (r == videoChildPlaced || !videoChild)
        return;
    videoChildPlaced = r;
    win::moveWindow(videoChild, r.left, r.top, r.width(), r.height(), false);
}

void invalidateChrome(win::Hwnd window)
{
    // Read once, so W and H belong together. Working from this copy instead of castWindowState
    // lets other threads ask for the repaint.
    const std::uint32_t packed = chromeSize;
    const int W = int(packed & 0xFFFF);
    const int H = int(packed >> 16);
    const win::Rect strip{0, 0, W + kSideColumnWidth, kTitleStripHeight};
    // The strip covers the full width at the top and the column starts below it at x = W, so the
    // two do not overlap and the video area is not repainted. For 340 x 604 the column begins at x
    // = 340 and ends at 604 + kTitleStripHeight.
    const win::Rect column{W, kTitleStripHeight, W + kSideColumnWidth, H + kTitleStripHeight};
    win::invalidateRect(window, &strip, false);
    win::invalidateRect(window, &column, false);
}

void invalidateChromeStats(win::Hwnd window)
{
    const win::Rect box = statsBoxRect(int(chromeSize & 0xFFFF));
    win::invalidateRect(window, &box, false);
}

win::Hwnd castVideoChild()
{
    return videoChild;
}

// Only the handle is cleared. The surface object stays, so a presenter still holding its pointer
// does not dangle.
void forgetVideoChild()
{
    videoChild = 0;
}

// Null until a video child has been created.
kv::video::VideoSurface* castVideoSurface()
{
    return videoSurface.get();
}

}  // namespace kvcast
