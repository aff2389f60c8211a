/*
 * Turns Qt events on a widget into window messages, handing them straight to the procedure with
 * callProc or through dispatchQueued, where a modal loop's filter may take them. Pointer events
 * follow one of three routes: the drag in progress, the window holding the capture, or a
 * WM_NCHITTEST answer that separates client from non-client messages. The record is held weakly,
 * so handlers lock it first and send nothing once it is gone. A drag lasts from startSizeMove to
 * endSizeMove, and sizeMove_ holds a value for exactly that time.
 */
#include "platform/win/host_widget.h"

#include "platform/win/dispatch.h"
#include "platform/win/geometry.h"
#include "platform/win/keys.h"
#include "platform/win/surface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kv::win::detail {

namespace {

// Qt reports the buttons as they are after the event, so a press includes its own button and a
// release no longer does, which is also what Windows puts in wParam.
WPARAM mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

Point toPoint(QPointF p)
{
    return Point{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// Buttons without a message here, such as the side buttons, give 0, and the callers then send
// nothing.
UINT downMessage(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return WM_LBUTTONDOWN;
    case Qt::RightButton:
        return WM_RBUTTONDOWN;
    case Qt::MiddleButton:
        return WM_MBUTTONDOWN;
    default:
        return 0;
    }
}

UINT upMessage(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return WM_LBUTTONUP;
    case Qt::RightButton:
        return WM_RBUTTONUP;
    case Qt::MiddleButton:
        return WM_MBUTTONUP;
    default:
        return 0;
    }
}

// Relies on the eight sizing codes being consecutive, with HTLEFT first and HTBOTTOMRIGHT last.
bool isSizingHit(LRESULT hit)
{
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

bool movesLeft(LRESULT hit)
{
    return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
}

bool movesRight(LRESULT hit)
{
    return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
}

bool movesTop(LRESULT hit)
{
    return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
}

bool movesBottom(LRESULT hit)
{
    return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
}

// Holds one side between the tracking limits by moving the edge being dragged.
void holdSpan(int& low, int& high, bool lowMoves, int minimum, int maximum)
{
    // The edge that is not dragged stays put. With the left edge pulled to 380, the right at 400
    // and a minimum of 50, the span becomes 50 and low goes back to 350. The inner max keeps the
    // bounds in order when a procedure gives a maximum below its minimum, which std::clamp does
    // not allow.
    const int span = std::clamp(high - low, minimum, std::max(minimum, maximum));
    if (lowMoves)
        low = high - span;
    else
        high = low + span;
}

Qt::CursorShape cursorFor(LRESULT hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
        return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void stopTracking(const RecordPtr& r)
{
    // One request yields one WM_MOUSELEAVE: the flag is cleared here, so further calls do nothing
    // until it is set again.
    if (r->trackingLeave) {
        r->trackingLeave = false;
        postMessage(r->handle, WM_MOUSELEAVE, 0, 0);
    }
}

}  // namespace

HostWidget::HostWidget(std::weak_ptr<WindowRecord> record, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
    , record_(std::move(record))
{
    // These two stop Qt from filling the background before paintEvent, which copies finished
    // pixels over the exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Without tracking, Qt reports moves only while a button is held, and hovering would neither
    // send WM_MOUSEMOVE nor update the cursor.
    setMouseTracking(true);
    // Child windows take the focus only when told to, as on Windows.
    setFocusPolicy(isWindow() ? Qt::ClickFocus : Qt::NoFocus);
}

bool HostWidget::event(QEvent* e)
{
    // Qt passes activation changes on to child widgets as well, so only the top-level widget turns
    // them into WM_ACTIVATE.
    if (isWindow() && (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)) {
        if (RecordPtr r = record(); r && !r->destroying) {
            const bool active = e->type() == QEvent::WindowActivate;
            // Keys need a focus widget. If nothing in the application has the focus, the window
            // takes it before the procedure hears of the activation and can move it elsewhere.
            if (active && !QApplication::focusWidget())
                QWidget::setFocus(Qt::ActiveWindowFocusReason);
            callProc(r, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
        }
    }
    return QWidget::event(e);
}

void HostWidget::paintEvent(QPaintEvent* e)
{
    if (RecordPtr r = record())
        showSurface(r, this, e->region());
}

void HostWidget::mouseMoveEvent(QMouseEvent* e)
{
    RecordPtr r = record();
    if (!r)
        return;
    const Point screen = toPoint(e->globalPosition());
    if (sizeMove_) {
        sizeMoveTo(r, screen);
        return;
    }
    const Point client = toPoint(e->position());
    const WPARAM keys = mouseKeys(e->buttons(), e->modifiers());
    // The capturing window gets client messages without a hit test, even when the pointer is
    // outside it; the coordinates may then be negative or beyond its size.
    if (getCapture() == r->handle) {
        dispatchQueued({r->handle, WM_MOUSEMOVE, keys, packPoint(client.x, client.y)});
        return;
    }
    const LRESULT hit = callProc(r, WM_NCHITTEST, 0, packPoint(screen.x, screen.y));
    updateCursor(hit);
    if (hit == HTCLIENT) {
        dispatchQueued({r->handle, WM_MOUSEMOVE, keys, packPoint(client.x, client.y)});
    } else {
        // Moving from the client area to the frame counts as leaving, although the pointer is
        // still over the same widget.
        stopTracking(r);
        dispatchQueued({r->handle, WM_NCMOUSEMOVE, WPARAM(hit), packPoint(screen.x, screen.y)});
    }
}

void HostWidget::mousePressEvent(QMouseEvent* e)
{
    pressed(e, false);
}

void HostWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    pressed(e, true);
}

void HostWidget::pressed(QMouseEvent* e, bool doubleClick)
{
    RecordPtr r = record();
    // Further buttons pressed during a drag are ignored.
    if (!r || sizeMove_)
        return;
    const Point screen = toPoint(e->globalPosition());
    const Point client = toPoint(e->position());
    const WPARAM keys = mouseKeys(e->buttons(), e->modifiers());
    const bool left = e->button() == Qt::LeftButton;
    // The style matters only in the client area: without CS_DBLCLKS the second press arrives as
    // another WM_LBUTTONDOWN, while a double click on the frame is reported for any class.
    const bool classDoubleClicks = (r->classStyle & CS_DBLCLKS) != 0;
    const UINT clientMessage = doubleClick && left && classDoubleClicks ? WM_LBUTTONDBLCLK : downMessage(e->button());
    if (getCapture() == r->handle) {
        if (clientMessage)
            dispatchQueued({r->handle, clientMessage, keys, packPoint(client.x, client.y)});
        return;
    }
    const LRESULT hit = callProc(r, WM_NCHITTEST, 0, packPoint(screen.x, screen.y));
    if (hit == HTCLIENT) {
        if (clientMessage)
            dispatchQueued({r->handle, clientMessage, keys, packPoint(client.x, client.y)});
        return;
    }
    // Outside the client area only the left and right buttons have messages; others leave this at
    // 0 and are dropped.
    UINT message = 0;
    if (left)
        message = doubleClick ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN;
    else if (e->button() == Qt::RightButton)
        message = WM_NCRBUTTONDOWN;
    if (message)
        dispatchQueued({r->handle, message, WPARAM(hit), packPoint(screen.x, screen.y)});
}

void HostWidget::mouseReleaseEvent(QMouseEvent* e)
{
    RecordPtr r = record();
    if (!r)
        return;
    if (sizeMove_) {
        // The drag ends with the left button alone; releasing another one leaves it running.
        if (e->button() == Qt::LeftButton)
            endSizeMove(r, false);
        return;
    }
    const Point screen = toPoint(e->globalPosition());
    const Point client = toPoint(e->position());
    const WPARAM keys = mouseKeys(e->buttons(), e->modifiers());
    // Holding the capture counts as a client hit, so the window that saw the press also gets the
    // release when the pointer has moved off it.
    const LRESULT hit =
        getCapture() == r->handle ? HTCLIENT : callProc(r, WM_NCHITTEST, 0, packPoint(screen.x, screen.y));
    if (hit == HTCLIENT) {
        if (const UINT message = upMessage(e->button()))
            dispatchQueued({r->handle, message, keys, packPoint(client.x, client.y)});
        return;
    }
    UINT message = 0;
    if (e->button() == Qt::LeftButton)
        message = WM_NCLBUTTONUP;
    else if (e->button() == Qt::RightButton)
        message = WM_NCRBUTTONUP;
    if (message)
        dispatchQueued({r->handle, message, WPARAM(hit), packPoint(screen.x, screen.y)});
}

void HostWidget::wheelEvent(QWheelEvent* e)
{
    RecordPtr r = record();
    // The delta travels in 16 signed bits, so larger values are held at the limits instead of
    // wrapping. Purely horizontal scrolling gives 0 and is ignored, which lets Qt offer the event
    // to the parent.
    const int delta = std::clamp(e->angleDelta().y(), -32768, 32767);
    if (!r || delta == 0) {
        e->ignore();
        return;
    }
    const Point screen = toPoint(e->globalPosition());
    // The casts keep the sign within the high word: a delta of -120 becomes 0xFF88, so with no
    // keys held wp is 0xFF880000 and no sign bits spill above it.
    const WPARAM wp = mouseKeys(e->buttons(), e->modifiers()) | (WPARAM(std::uint16_t(std::int16_t(delta))) << 16);
    dispatchQueued({r->handle, WM_MOUSEWHEEL, wp, packPoint(screen.x, screen.y)});
}

void HostWidget::keyPressEvent(QKeyEvent* e)
{
    RecordPtr r = record();
    const WPARAM vk = virtualKey(e->key());
    // Keys without a virtual key go to QWidget, so Qt's own handling still applies to them.
    if (!r || vk == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    // A drag swallows the keys that have a virtual key; only Escape acts, by cancelling it.
    if (sizeMove_) {
        if (vk == VK_ESCAPE)
            endSizeMove(r, true);
        return;
    }
    // The low word is a repeat count of 1, and bit 30 says the key was already down, so an
    // auto-repeated press carries 0x40000001.
    const LPARAM lp = 1 | (e->isAutoRepeat() ? (LPARAM(1) << 30) : 0);
    dispatchQueued({r->handle, WM_KEYDOWN, vk, lp});
}

void HostWidget::keyReleaseEvent(QKeyEvent* e)
{
    RecordPtr r = record();
    const WPARAM vk = virtualKey(e->key());
    if (!r || vk == 0 || sizeMove_) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    // Repeat count 1 with bits 30 and 31 set: the key was down and is now being released.
    dispatchQueued({r->handle, WM_KEYUP, vk, LPARAM(0xC0000001)});
}

void HostWidget::enterEvent(QEnterEvent* e)
{
    // On Windows a child is another window: entering it leaves the parent's client area.
    for (QWidget* w = parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* host = dynamic_cast<HostWidget*>(w))
            if (RecordPtr r = host->record())
                stopTracking(r);
    QWidget::enterEvent(e);
}

void HostWidget::leaveEvent(QEvent* e)
{
    // While sizing or moving, the pointer can outrun the window, so leaving it then is not
    // reported.
    if (RecordPtr r = record(); r && !sizeMove_)
        stopTracking(r);
    QWidget::leaveEvent(e);
}

void HostWidget::focusInEvent(QFocusEvent* e)
{
    if (RecordPtr r = record(); r && !r->destroying)
        callProc(r, WM_SETFOCUS, 0, 0);
    QWidget::focusInEvent(e);
}

void HostWidget::focusOutEvent(QFocusEvent* e)
{
    if (RecordPtr r = record(); r && !r->destroying)
        callProc(r, WM_KILLFOCUS, 0, 0);
    QWidget::focusOutEvent(e);
}

void HostWidget::closeEvent(QCloseEvent* e)
{
    // The procedure decides; WM_CLOSE's default destroys the window.
    e->ignore();
    if (RecordPtr r = record(); r && !r->destroying)
        callProc(r, WM_CLOSE, 0, 0);
}

void HostWidget::moveEvent(QMoveEvent* e)
{
    // Rectangles set by the layer come back through here too; platformRect tells such echoes from
    // changes made outside.
    platformGeometry();
    QWidget::moveEvent(e);
}

void HostWidget::resizeEvent(QResizeEvent* e)
{
    platformGeometry();
    QWidget::resizeEvent(e);
}

// The window manager may move, size or maximise any top-level window, framed or not.
void HostWidget::platformGeometry()
{
    RecordPtr r = record();
    // Only top-level windows are placed by the window manager, so children report nothing here.
    if (!r || r->destroying || !isWindow())
        return;
    // Right and bottom are exclusive in Rect, but QRect::right() is the last pixel inside: left 10
    // and width 200 must give 210, not 209. Hence the sums below.
    const QRect g = geometry();
    platformRect(r, Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
}

void HostWidget::updateCursor(LRESULT hit)
{
    const Qt::CursorShape shape = cursorFor(hit);
    if (cursor().shape() != shape)
        setCursor(shape);
}

void HostWidget::startSizeMove(LRESULT hit, Point cursor)
{
    RecordPtr r = record();
    // Refuses child windows, a second drag while one is running, and hit codes that neither move
    // nor size.
    if (!r || sizeMove_ || !isWindow() || (hit != HTCAPTION && !isSizingHit(hit)))
        return;
    // The state is stored before WM_ENTERSIZEMOVE is sent, so the procedure already sees
    // inSizeMove() as true. The mouse grab keeps moves and the release coming when the pointer is
    // outside the window.
    sizeMove_ = SizeMove{hit, cursor, screenRect(r)};
    grabMouse();
    callProc(r, WM_ENTERSIZEMOVE, 0, 0);
}

void HostWidget::sizeMoveTo(const RecordPtr& r, Point cursor)
{
    const SizeMove& m = *sizeMove_;
    // Offsets are measured from where the drag began and applied to the starting rectangle, not to
    // the last one. Pointer travel lost to the limits therefore does not add up, and the edge
    // meets the pointer again on the way back.
    const int dx = cursor.x - m.startCursor.x;
    const int dy = cursor.y - m.startCursor.y;
    Rect next = m.startRect;
    if (m.hit == HTCAPTION) {
        next = Rect{next.left + dx, next.top + dy, next.right + dx, next.bottom + dy};
        applyRect(r, next, false);
        return;
    }
    if (movesLeft(m.hit))
        next.left += dx;
    if (movesRight(m.hit))
        next.right += dx;
    if (movesTop(m.hit))
        next.top += dy;
    if (movesBottom(m.hit))
        next.bottom += dy;
    // The limits are asked for at each step, and stay at 1 to 32767 on both axes unless the
    // procedure changes them.
    MinMaxInfo limits;
    limits.minTrackSize = Point{1, 1};
    limits.maxTrackSize = Point{32767, 32767};
    callProc(r, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    holdSpan(next.left, next.right, movesLeft(m.hit), limits.minTrackSize.x, limits.maxTrackSize.x);
    holdSpan(next.top, next.bottom, movesTop(m.hit), limits.minTrackSize.y, limits.maxTrackSize.y);
    // Both code families list the edges in the same order, so a shift converts them: HTTOP is two
    // after HTLEFT, as WMSZ_TOP is two after WMSZ_LEFT. The procedure may alter the rectangle
    // through the pointer, and its result is applied without being held to the limits again.
    callProc(r, WM_SIZING, WPARAM(m.hit - HTLEFT + WMSZ_LEFT), reinterpret_cast<LPARAM>(&next));
    applyRect(r, next, false);
}

void HostWidget::endSizeMove(const RecordPtr& r, bool cancel)
{
    // The start is copied out before the reset destroys it. With the state cleared first, messages
    // sent from here on find no drag in progress, and a cancelled drag is back at its old
    // rectangle before WM_EXITSIZEMOVE.
    const Rect start = sizeMove_->startRect;
    sizeMove_.reset();
    releaseMouse();
    if (cancel)
        applyRect(r, start, false);
    callProc(r, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace kv::win::detail
