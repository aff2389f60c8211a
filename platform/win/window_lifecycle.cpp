/*
 * Creates, shows and destroys this process's windows, tying a shared WindowRecord to a Qt widget
 * and, for top-level windows, to a desktop handle. createWindow builds these and registers the
 * record before it calls the window procedure; destroyWindow takes owned windows down first, then
 * the window and its children. A window procedure may destroy its own window in the middle of a
 * call, so the record is held by shared pointer and `destroying` is looked at again afterwards.
 * Apart from isWindow, the public functions refuse calls from outside the UI thread.
 */
#include "platform/desk/desk.h"
#include "platform/win/classes.h"
#include "platform/win/controls.h"
#include "platform/win/desk_link.h"
#include "platform/win/dispatch.h"
#include "platform/win/geometry.h"
#include "platform/win/gui_thread.h"
#include "platform/win/host_widget.h"
#include "platform/win/lifecycle.h"
#include "platform/win/surface.h"

namespace kv::win {

namespace {

using namespace detail;

constexpr int kDefaultOffset = 32;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so it is compared as a whole mask: a
// window with WS_BORDER alone has no caption and becomes frameless.
Qt::WindowFlags topLevelFlags(UINT style, UINT exStyle, bool owned)
{
    Qt::WindowFlags flags = (exStyle & WS_EX_TOOLWINDOW)
        ? Qt::Tool
        : (owned && (style & WS_CAPTION) == WS_CAPTION ? Qt::Dialog : Qt::Window);
    if ((style & WS_CAPTION) == WS_CAPTION) {
        // CustomizeWindowHint switches off Qt's default title bar hints; without it, buttons the
        // style did not ask for could appear.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style & WS_SYSMENU)
            flags |= Qt::WindowCloseButtonHint;
        if (style & WS_MINIMIZEBOX)
            flags |= Qt::WindowMinimizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// CW_USEDEFAULT in width replaces the height too, and in x replaces y too. With both defaulted and
// a work area starting at 0,0, a top-level window gets left 32, top 32, right 672, bottom 512.
// Negative sizes become 0.
Rect initialRect(bool child, int x, int y, int width, int height)
{
    if (width == CW_USEDEFAULT)
        width = kDefaultWidth, height = kDefaultHeight;
    if (x == CW_USEDEFAULT) {
        const Rect work = child ? Rect{} : systemWorkArea();
        x = work.left + (child ? 0 : kDefaultOffset);
        y = work.top + (child ? 0 : kDefaultOffset);
    }
    return Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

// WM_DESTROY reaches the window first, then its children; afterwards none of them is a window.
void destroyTree(const RecordPtr& record)
{
    // Marks children as well, so that a destroyWindow call from their WM_DESTROY handler returns
    // false instead of starting a second teardown.
    record->destroying = true;
    callProc(record, WM_DESTROY, 0, 0);
    // The list is a copy taken after WM_DESTROY: children the handler destroyed itself are no
    // longer in it, and the recursion can remove records while the loop runs.
    for (const RecordPtr& child : childrenOf(record->handle))
        destroyTree(child);
    forgetTimers(record->handle);
    forgetCapture(record->handle);
    record->paintCanvas.reset();
    removeRecord(record->handle);
    if (record->onDesk)
        withdrawWindow(record->handle);
    noteWindowGone(record->handle);
}

}  // namespace

Hwnd createWindow(UINT exStyle, std::string_view className, std::string_view title, UINT style, int x, int y, int width,
                  int height, Hwnd parent, int id, void* createParams)
{
    if (!uiReady() || !isUiThread())
        return 0;
    const bool child = (style & WS_CHILD) != 0;
    const std::optional<WindowClass> cls = findClass(className);
    const bool control = !cls && isControlClass(className);
    if (!cls && !control)
        return 0;
    RecordPtr parentRecord = parent ? findRecord(parent) : nullptr;
    if (child && !parentRecord)
        return 0;

    auto record = std::make_shared<WindowRecord>();
    record->className = std::string(className);
    record->style = style;
    record->exStyle = exStyle;
    record->title = std::string(title);
    record->parent = child ? parent : 0;
    record->owner = child ? 0 : parent;
    record->id = child ? id : 0;
    if (cls) {
        record->proc = cls->proc;
        record->classStyle = cls->style;
        record->background = cls->background;
    }
    record->rect = initialRect(child, x, y, width, height);
    if (child) {
        record->handle = allocateChildHandle();
    } else {
        record->handle = publishWindow(record->className, record->title, false, record->owner);
        record->onDesk = record->handle != 0;
    }
    if (record->handle == 0)
        return 0;

    // An owner without a record here is still stored as the owner, but the widget then has no Qt
    // parent and its flags are those of an unowned window.
    QWidget* parentWidget = parentRecord ? parentRecord->widget.data() : nullptr;
    if (control) {
        record->widget = createControl(record, parentWidget);
    } else {
        auto* host = new HostWidget(record, parentWidget,
                                    child ? Qt::Widget : topLevelFlags(style, exStyle, parentWidget != nullptr));
        record->host = host;
        record->widget = host;
    }
    record->widget->setWindowTitle(QString::fromStdString(record->title));
    record->widget->setGeometry(record->rect.left, record->rect.top, record->rect.width(), record->rect.height());
    record->widget->setEnabled(!(style & WS_DISABLED));
    record->topmost = (exStyle & WS_EX_TOPMOST) != 0;
    if (record->host)
        resizeSurface(record, record->rect.width(), record->rect.height());
    // Must come before WM_CREATE: the handler may already use its handle, and the destroyWindow
    // call below finds the window only through the registry.
    addRecord(record);

    CreateStruct cs;
    cs.createParams = createParams;
    cs.parent = parent;
    cs.x = record->rect.left;
    cs.y = record->rect.top;
    cs.cx = record->rect.width();
    cs.cy = record->rect.height();
    cs.style = style;
    cs.name = record->title;
    cs.className = record->className;
    cs.exStyle = exStyle;
    // A result of -1 refuses the creation. The window is then torn down in full, so its procedure
    // still receives WM_DESTROY.
    if (callProc(record, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyWindow(record->handle);
        return 0;
    }
    if (record->destroying)
        return 0;
    // A copy, so that WM_MOVE reports the same rectangle as WM_SIZE even if the first handler
    // moves the window.
    const Rect r = record->rect;
    callProc(record, WM_SIZE, SIZE_RESTORED, makeLParam(std::uint16_t(r.width()), std::uint16_t(r.height())));
    callProc(record, WM_MOVE, 0, packPoint(r.left, r.top));
    if (!record->destroying)
        updateSizeHints(record);
    if ((style & WS_VISIBLE) && !record->destroying)
        showWindow(record->handle, SW_SHOW);
    return record->destroying ? 0 : record->handle;
}

// Returns false for an unknown handle, a window already being destroyed or the wrong thread. Owned
// windows have a teardown of their own; children go through destroyTree, without a deleteLater,
// since Qt deletes child widgets with their parent.
bool destroyWindow(Hwnd window)
{
    RecordPtr record = findRecord(window);
    if (!record || record->destroying || !isUiThread())
        return false;
    for (const RecordPtr& owned : ownedBy(window))
        destroyWindow(owned->handle);
    record->destroying = true;
    if (record->widget)
        record->widget->hide();
    destroyTree(record);
    // The widget may be inside one of its own event handlers.
    if (record->widget)
        record->widget->deleteLater();
    return true;
}

bool isWindow(Hwnd window)
{
    if (RecordPtr record = findRecord(window))
        return true;
    return window != 0 && desk::isWindow(window);
}

// The result is the visibility before the call, not success; a refused call also gives false.
bool showWindow(Hwnd window, int command)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->widget || !isUiThread())
        return false;
    QWidget* w = record->widget;
    const bool wasVisible = record->visible;
    switch (command) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_RESTORE:
        w->showNormal();
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        // Set just around show(), so that later shows activate the window as usual.
        w->setAttribute(Qt::WA_ShowWithoutActivating, true);
        w->show();
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        break;
    default:
        w->show();
        break;
    }
    // Everything but SW_HIDE counts as visible, a minimized window included. The desktop hears of
    // changes only.
    record->visible = command != SW_HIDE;
    if (record->onDesk && wasVisible != record->visible)
        desk::setVisible(window, record->visible);
    return wasVisible;
}

// Paints before returning instead of waiting for the event loop. Standard controls have no host,
// so they get false.
bool updateWindow(Hwnd window)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->host || !isUiThread())
        return false;
    paintNow(record);
    return true;
}

}  // namespace kv::win
