/*
 * Gives the standard answer to messages that a window procedure does not handle itself. It starts
 * moves and resizes, closes and paints windows, sends wheel turns up to the parent and passes key
 * presses to the dialog keys. Messages it does not know, or for a window that is gone, return 0.
 */
#include "platform/win/controls.h"
#include "platform/win/dispatch.h"
#include "platform/win/host_widget.h"

#include <QApplication>
#include <QPalette>

namespace kv::win {

using namespace detail;

namespace {

void eraseBackground(const RecordPtr& record, Canvas& canvas)
{
    switch (record->background) {
    case ClassBackground::None:
        return;
    case ClassBackground::Black:
        // The record's rectangle is placed within the parent or screen, so only its size is used
        // and the fill starts at 0, 0.
        canvas.fillRect(Rect{0, 0, record->rect.width(), record->rect.height()}, 0xFF000000);
        return;
    case ClassBackground::SystemWindow:
        canvas.fillRect(Rect{0, 0, record->rect.width(), record->rect.height()},
                        QApplication::palette().color(QPalette::Window).rgba());
        return;
    }
}

}  // namespace

LRESULT defWindowProc(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam)
{
    RecordPtr record = findRecord(window);
    if (!record)
        return 0;
    switch (message) {
    case WM_NCHITTEST:
        // The whole window counts as client area; a draggable caption or edge exists only where
        // the window's own procedure answers with another code.
        return HTCLIENT;
    case WM_NCLBUTTONDOWN:
        if (record->host)
            record->host->startSizeMove(LRESULT(wParam), Point{xFromLParam(lParam), yFromLParam(lParam)});
        return 0;
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    case WM_PAINT: {
        PaintStruct ps;
        if (beginPaint(window, ps))
            endPaint(window, ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // wParam carries the address of a Canvas. Returning 0 says that the background was not
        // erased, 1 that it was.
        if (wParam == 0 || record->background == ClassBackground::None)
            return 0;
        eraseBackground(record, *reinterpret_cast<Canvas*>(wParam));
        return 1;
    case WM_MOUSEWHEEL:
        // Unhandled wheel turns go up to the parent.
        if (record->isChild())
            return sendMessage(record->parent, message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        dialogKey(window, wParam);
        return 0;
    default:
        return 0;
    }
}

}  // namespace kv::win
