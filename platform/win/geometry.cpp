/*
 * Keeps window rectangles in their records and makes widget, surface and window procedure follow
 * them. Requests from setWindowPos and reports from the window system through platformRect both
 * end in applyRect, which stores the rectangle before it touches the widget or sends messages.
 * requestingRect marks events raised during the layer's own calls, and requestedRects remembers
 * recent requests so that late answers to them are not taken for moves made by the user.
 */
#include "platform/win/geometry.h"

#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"
#include "platform/win/surface.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace kv::win {

namespace detail {

// Child rectangles are relative to their parent, so the offsets of all ancestors are added up: a
// child at 10, 20 in a parent at 100, 200 is at 110, 220 on screen. If the parent is gone, the
// relative rectangle is returned.
Rect screenRect(const RecordPtr& record)
{
    Rect r = record->rect;
    if (!record->isChild())
        return r;
    if (RecordPtr parent = findRecord(record->parent)) {
        const Rect p = screenRect(parent);
        r = Rect{r.left + p.left, r.top + p.top, r.right + p.left, r.bottom + p.top};
    }
    return r;
}

namespace {

// When a ninth request is stored, the oldest is dropped.
constexpr std::size_t kRequestsRemembered = 8;

// The window procedure's tracking limits, given to the window manager as size hints. Widened to take
// the sizes before and after, so that neither the layer's own request nor the window system's answer
// is ever clamped by them.
void applySizeHints(const RecordPtr& record, QSize before, QSize after)
{
    QWidget* w = record->widget;
    if (!w || !w->isWindow() || !record->host)
        return;
    MinMaxInfo limits;
    // Filled in beforehand, so a procedure that ignores the message leaves the window practically
    // unlimited.
    limits.minTrackSize = Point{1, 1};
    limits.maxTrackSize = Point{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    callProc(record, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const QSize least(std::max(limits.minTrackSize.x, 1), std::max(limits.minTrackSize.y, 1));
    const QSize most(std::min(limits.maxTrackSize.x, QWIDGETSIZE_MAX),
                     std::min(limits.maxTrackSize.y, QWIDGETSIZE_MAX));
    // With a minimum width of 200 and a change from 300 to 150, the floor is 150, so the requested
    // size gets through.
    const QSize floor = least.boundedTo(before).boundedTo(after);
    w->setMinimumSize(floor);
    // The last expandedTo keeps the maximum from falling below the minimum when the procedure
    // gives contradictory limits.
    w->setMaximumSize(most.expandedTo(before).expandedTo(after).expandedTo(floor));
}

}  // namespace

void updateSizeHints(const RecordPtr& record)
{
    const QSize size(record->rect.width(), record->rect.height());
    // Setting size limits can raise geometry events, which platformRect ignores while this is set.
    record->requestingRect = true;
    applySizeHints(record, size, size);
    record->requestingRect = false;
}

// The one place that changes a record's rectangle here. With fromPlatform the widget is already
// there and is not moved again.
void applyRect(const RecordPtr& record, const Rect& rect, bool fromPlatform)
{
    Rect next = rect;
    // An inverted rectangle collapses to an empty one: left 50 with right 40 gives right 50.
    next.right = std::max(next.right, next.left);
    next.bottom = std::max(next.bottom, next.top);
    const Rect old = record->rect;
    if (old == next)
        return;
    // Stored before the calls below, so that a procedure asking for the rectangle, or requesting
    // the same one again, already finds the new value.
    record->rect = next;
    QWidget* w = record->widget;
    const bool topLevel = w && w->isWindow();
    record->requestingRect = true;
    if (topLevel)
        applySizeHints(record, QSize(old.width(), old.height()), QSize(next.width(), next.height()));
    record->requestingRect = false;
    if (!fromPlatform && w) {
        if (topLevel) {
            // Only top-level windows wait for an answer from the window system. The request is
            // noted before setGeometry, so an answer always finds it.
            record->requestedRects.push_back(next);
            if (record->requestedRects.size() > kRequestsRemembered)
                record->requestedRects.erase(record->requestedRects.begin());
        }
        // Covers events that arrive during the call itself; later ones are matched against
        // requestedRects.
        record->requestingRect = true;
        w->setGeometry(next.left, next.top, next.width(), next.height());
        record->requestingRect = false;
    }
    const bool sized = old.width() != next.width() || old.height() != next.height();
    const bool moved = old.left != next.left || old.top != next.top;
    // The surface gets its new size before WM_SIZE, so a handler that paints at once has the right
    // area.
    if (sized && record->host)
        resizeSurface(record, next.width(), next.height());
    // Lives on the stack, so the procedure may read it only during the call. The flags tell it
    // which of position and size stayed the same.
    const WindowPos pos{record->handle,
                        0,
                        next.left,
                        next.top,
                        next.width(),
                        next.height(),
                        SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE)};
    callProc(record, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (moved)
        callProc(record, WM_MOVE, 0, packPoint(next.left, next.top));
    if (sized) {
        const WPARAM kind = topLevel && w->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
        callProc(record, WM_SIZE, kind, makeLParam(std::uint16_t(next.width()), std::uint16_t(next.height())));
    }
}

void platformRect(const RecordPtr& record, const Rect& rect)
{
    if (record->requestingRect)
        return;
    std::vector<Rect>& asked = record->requestedRects;
    // With A, B and C asked for, a report of B drops A but keeps B and C. A repeated report of B
    // is therefore ignored too, and C can still be answered.
    if (const auto echo = std::find(asked.begin(), asked.end(), rect); echo != asked.end()) {
        asked.erase(asked.begin(), echo);  // requests before it can no longer be answered
        return;
    }
    if (rect == record->rect)
        return;
    // A rectangle nobody asked for comes from the user or the window manager and overrides the
    // requests still open.
    asked.clear();
    applyRect(record, rect, true);
}

void setTopmostFlag(const RecordPtr& record, bool topmost)
{
    // Recorded even without a top-level widget, as isTopmost answers from the record.
    record->topmost = topmost;
    QWidget* w = record->widget;
    if (!w || !w->isWindow())
        return;
    // The flag goes to the window system directly: QWidget::setWindowFlags would hide the window.
    w->overrideWindowFlags(topmost ? (w->windowFlags() | Qt::WindowStaysOnTopHint)
                                   : (w->windowFlags() & ~Qt::WindowStaysOnTopHint));
    // There is no native window handle before the window is created; until then only the widget's
    // flags hold the setting.
    if (QWindow* handle = w->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, topmost);
    if (topmost)
        w->raise();
}

}  // namespace detail

using namespace detail;

// Works in a fixed order: stacking, then rectangle, then visibility, so that a window being shown
// appears at its new place. Fails for unknown windows and outside the UI thread.
bool setWindowPos(Hwnd window, Hwnd insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    RecordPtr record = findRecord(window);
    if (!record || !isUiThread())
        return false;
    // Other values of insertAfter leave the stacking order as it is.
    if (!(flags & SWP_NOZORDER) && record->widget) {
        if (insertAfter == HWND_TOPMOST)
            setTopmostFlag(record, true);
        else if (insertAfter == HWND_NOTOPMOST)
            setTopmostFlag(record, false);
        else if (insertAfter == HWND_TOP)
            record->widget->raise();
    }
    Rect next = record->rect;
    if (!(flags & SWP_NOMOVE))
        next = Rect{x, y, x + next.width(), y + next.height()};
    // Builds on the corner set by the move above. From {10, 10, 110, 60}, position 0, 0 and size
    // 50 by -5 give {0, 0, 50, 0}.
    if (!(flags & SWP_NOSIZE))
        next = Rect{next.left, next.top, next.left + std::max(cx, 0), next.top + std::max(cy, 0)};
    applyRect(record, next, false);
    // Showing wins when both flags are set.
    if (flags & SWP_SHOWWINDOW)
        showWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        showWindow(window, SW_HIDE);
    return true;
}

bool moveWindow(Hwnd window, int x, int y, int width, int height, bool repaint)
{
    return setWindowPos(window, HWND_TOP, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool isTopmost(Hwnd window)
{
    RecordPtr record = findRecord(window);
    return record && record->topmost;
}

bool getClientRect(Hwnd window, Rect& out)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return false;
    // Windows have no frame in this layer: the client area is the whole window moved to the
    // origin. clientToScreen and screenToClient rely on this when they use the window's corner as
    // the client origin.
    out = Rect{0, 0, record->rect.width(), record->rect.height()};
    return true;
}

bool getWindowRect(Hwnd window, Rect& out)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return false;
    out = screenRect(record);
    return true;
}

bool clientToScreen(Hwnd window, Point& p)
{
    Rect r;
    if (!getWindowRect(window, r))
        return false;
    p = Point{p.x + r.left, p.y + r.top};
    return true;
}

bool screenToClient(Hwnd window, Point& p)
{
    Rect r;
    if (!getWindowRect(window, r))
        return false;
    p = Point{p.x - r.left, p.y - r.top};
    return true;
}

Point cursorPos()
{
    const QPoint p = QCursor::pos();
    return Point{p.x(), p.y()};
}

namespace {

Rect toRect(const QRect& r)
{
    // QRect::right() is the last pixel inside, but Rect ends one past it. A screen 1920 wide at 0
    // has right() 1919 and becomes right 1920.
    return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

bool getWorkArea(Hwnd window, Rect& out)
{
    RecordPtr record = findRecord(window);
    if (!record || !uiReady())
        return false;
    const Rect r = screenRect(record);
    // The centre decides, so a window across two screens belongs to the one that holds its middle.
    QScreen* screen = QGuiApplication::screenAt(QPoint(r.left + r.width() / 2, r.top + r.height() / 2));
    if (!screen) {
        // Off every screen: the one nearest to the window's centre.
        const QPoint centre(r.left + r.width() / 2, r.top + r.height() / 2);
        // -1 means that no screen has been measured yet. Squared distances are compared in 64
        // bits, where they cannot overflow for real screens, and the first screen wins a tie.
        qint64 best = -1;
        for (QScreen* s : QGuiApplication::screens()) {
            const QPoint d = s->geometry().center() - centre;
            const qint64 dist = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (best < 0 || dist < best) {
                best = dist;
                screen = s;
            }
        }
    }
    if (!screen)
        return false;
    out = toRect(screen->availableGeometry());
    return true;
}

Rect systemWorkArea()
{
    // Screens can be asked for only once the UI is running; before that, the result is an empty
    // rectangle.
    if (!uiReady())
        return Rect{};
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? toRect(screen->availableGeometry()) : Rect{};
}

bool setWindowRegion(Hwnd window, const Region* region, bool redraw)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->widget || !isUiThread())
        return false;
    // A null region removes the mask, so the whole rectangle shows again.
    if (!region) {
        record->widget->clearMask();
    } else {
        QRegion mask;
        // The rectangles are relative to the window's own top left corner, as widget masks are.
        for (const Rect& r : region->rects)
            mask |= QRect(r.left, r.top, r.width(), r.height());
        record->widget->setMask(mask);
    }
    if (redraw)
        record->widget->update();
    return true;
}

}  // namespace kv::win
