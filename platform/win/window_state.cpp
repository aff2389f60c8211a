/*
 * Reads and changes the state of windows by handle: text, visibility, relations, enabling, focus
 * and user data. Many functions first look for a record of this process and turn to the desktop
 * when there is none, which is how windows of other processes are answered. Titles are guarded by
 * the record's lock and may be set from any thread, while the functions that touch widgets
 * directly check for the UI thread, except isWindowEnabled.
 */
#include "platform/desk/desk.h"
#include "platform/win/desk_link.h"
#include "platform/win/gui_thread.h"
#include "platform/win/window_record.h"

#include <QApplication>

#include <unistd.h>

namespace kv::win {

using namespace detail;

namespace {

// Climbs from the widget to the nearest ancestor that has a record, so an inner part of a
// composite Qt control resolves to the control's handle. Gives 0 for a null widget.
Hwnd handleOf(QWidget* widget)
{
    for (; widget; widget = widget->parentWidget())
        for (const RecordPtr& r : allRecords())
            if (r->widget == widget)
                return r->handle;
    return 0;
}

}  // namespace

// The record's title changes at once, so getWindowText sees it immediately; the widget and the
// desktop follow in a task on the UI thread.
bool setWindowText(Hwnd window, std::string_view text)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return false;
    {
        std::lock_guard guard(record->lock);
        record->title = std::string(text);
    }
    // Weak, so that a queued task does not keep the record of a destroyed window alive.
    std::weak_ptr<WindowRecord> weak = record;
    postToUi([weak] {
        RecordPtr r = weak.lock();
        if (!r || r->destroying)
            return;
        // Read again here rather than captured, so after several quick calls each task applies the
        // newest text. The copy lets the lock go before Qt and the desktop are called.
        std::string title;
        {
            std::lock_guard guard(r->lock);
            title = r->title;
        }
        if (r->widget)
            r->widget->setWindowTitle(QString::fromStdString(title));
        if (r->onDesk)
            desk::setTitle(r->handle, title);
    });
    return true;
}

std::string getWindowText(Hwnd window)
{
    if (RecordPtr record = findRecord(window)) {
        std::lock_guard guard(record->lock);
        return record->title;
    }
    return desk::windowTitle(window).value_or(std::string());
}

std::string getClassName(Hwnd window)
{
    if (RecordPtr record = findRecord(window))
        return record->className;
    const std::optional<desk::WindowInfo> info = desk::windowInfo(window);
    return info ? info->className : std::string();
}

// A child is visible only if each ancestor is too: a shown button in a hidden dialog gives false.
// The walk stops at the first top-level window.
bool isWindowVisible(Hwnd window)
{
    if (RecordPtr record = findRecord(window)) {
        for (RecordPtr r = record; r; r = r->isChild() ? findRecord(r->parent) : nullptr)
            if (!r->visible)
                return false;
        return true;
    }
    return desk::isVisible(window);
}

std::uint32_t windowProcessId(Hwnd window)
{
    if (findRecord(window))
        return static_cast<std::uint32_t>(::getpid());
    return static_cast<std::uint32_t>(desk::windowPid(window));
}

Hwnd getOwner(Hwnd window)
{
    if (RecordPtr record = findRecord(window))
        return record->owner;
    const std::optional<desk::WindowInfo> info = desk::windowInfo(window);
    return info ? info->owner : 0;
}

// Gives 0 for top-level windows, whose relation is reported by getOwner, and for windows of other
// processes.
Hwnd getParent(Hwnd window)
{
    RecordPtr record = findRecord(window);
    return record ? record->parent : 0;
}

// Searches direct children only; of several with the same id, the one created first wins.
Hwnd getDlgItem(Hwnd parent, int id)
{
    for (const RecordPtr& r : childrenOf(parent))
        if (r->id == id)
            return r->handle;
    return 0;
}

int getDlgCtrlId(Hwnd window)
{
    RecordPtr record = findRecord(window);
    return record ? record->id : 0;
}

// Returns whether the window was disabled before, so false can also mean that the call was
// refused. WA_ForceDisabled marks widgets switched off by their own setEnabled(false); those stay
// off when the loop switches the others on again.
bool enableWindow(Hwnd window, bool enable)
{
    RecordPtr record = findRecord(window);
    if (!record || !record->widget || !isUiThread())
        return false;
    const bool wasDisabled = !record->widget->isEnabled();
    record->widget->setEnabled(enable);
    // Qt disables a widget's child windows with it; on Windows owned windows (the dialog that
    // disabled its owner, message boxes) stay enabled unless disabled themselves.
    if (!enable)
        for (QWidget* child : record->widget->findChildren<QWidget*>())
            if (child->isWindow() && !child->testAttribute(Qt::WA_ForceDisabled))
                child->setEnabled(true);
    return wasDisabled;
}

bool isWindowEnabled(Hwnd window)
{
    RecordPtr record = findRecord(window);
    return record && record->widget && record->widget->isEnabled();
}

std::vector<Hwnd> enumWindows()
{
    std::vector<Hwnd> out;
    for (const desk::WindowInfo& info : desk::windows())
        out.push_back(info.handle);
    return out;
}

Hwnd findWindow(const std::optional<std::string>& className, const std::optional<std::string>& title)
{
    return desk::findWindow(className, title);
}

// For a child window, window() leads to its top-level widget, and that is what gets raised.
bool bringWindowToTop(Hwnd window)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return window != 0 && desk::requestRaise(window, desk::RaiseToTop);
    if (!record->widget || !isUiThread())
        return false;
    record->widget->window()->raise();
    return true;
}

bool setForegroundWindow(Hwnd window)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return window != 0 && desk::requestRaise(window, desk::RaiseToTop | desk::RaiseForeground);
    if (!record->widget || !isUiThread())
        return false;
    QWidget* top = record->widget->window();
    top->raise();
    top->activateWindow();
    return true;
}

// Sees this application's windows only: 0 while another program is active.
Hwnd getForegroundWindow()
{
    if (!uiReady() || !isUiThread())
        return 0;
    return handleOf(QApplication::activeWindow());
}

// Returns the window that had the focus before. An unknown handle leaves the focus where it is and
// still gets that answer.
Hwnd setFocus(Hwnd window)
{
    if (!uiReady() || !isUiThread())
        return 0;
    const Hwnd previous = getFocus();
    if (RecordPtr record = findRecord(window); record && record->widget)
        record->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

Hwnd getFocus()
{
    if (!uiReady() || !isUiThread())
        return 0;
    return handleOf(QApplication::focusWidget());
}

// The exchange is atomic, so of two threads setting a value each gets the one it replaced. A
// result of 0 can mean an unknown window or a previous value of 0.
std::intptr_t setWindowUserData(Hwnd window, std::intptr_t value)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return 0;
    return record->userData.exchange(value);
}

std::intptr_t getWindowUserData(Hwnd window)
{
    RecordPtr record = findRecord(window);
    return record ? record->userData.load() : 0;
}

}  // namespace kv::win
