/*
 * Registers the window classes, creates the main window and handles the messages that drive
 * start-up and shutdown. Registration has to come first, since the window is created by class
 * name. The window procedure passes a start message to the start step and a fatal one to the error
 * box, which ends by destroying the window. Destruction in turn clears the shared running flag and
 * ends the message loop.
 */
#include "cast/session/start_window.h"

#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/session/start_step.h"

#include <string>

namespace kvcast {

namespace win = kv::win;

namespace {

// The main window's messages that the start-up and shutdown need.
win::LRESULT mainWindowProc(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case WM_CAST_START:
        runStartStep(window);
        return 0;
    case WM_CAST_FATAL:
        showFatal(window);
        return 0;
    case win::WM_DESTROY:
        // Cleared first, so that code polling the flag sees the shutdown before the quit message
        // is taken from the queue.
        running = false;
        win::postQuitMessage(0);
        return 0;
    default:
        return win::defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace

bool registerCastClasses()
{
    const bool video = win::registerClass({.name = "KvCastVideo",
                                           .proc = win::defWindowProc,
                                           .style = 0,
                                           .background = win::ClassBackground::Black});
    const bool main = win::registerClass({.name = "KvPcCast",
                                          .proc = mainWindowProc,
                                          .style = win::CS_DROPSHADOW,
                                          .background = win::ClassBackground::Black});
    // Combined only after both calls, so a failure of the first class does not skip registering
    // the second.
    return video && main;
}

win::Hwnd createMainWindow(std::string_view sbid)
{
    const win::Hwnd window = win::createWindow(
        win::WS_EX_APPWINDOW, "KvPcCast", "云机", win::WS_POPUP | win::WS_VISIBLE | win::WS_CLIPCHILDREN | win::WS_MINIMIZEBOX,
        win::CW_USEDEFAULT, win::CW_USEDEFAULT, 390, 640, 0, 0, nullptr);
    if (!window)
        return 0;
    win::setWindowText(window, "iPhone(" + std::string(sbid) + ")");
    win::showWindow(window, win::SW_SHOW);
    win::updateWindow(window);
    // The zeros are not used: the no-move and no-size flags keep position and size, and only the
    // stacking order and visibility are set.
    win::setWindowPos(window, win::HWND_TOP, 0, 0, 0, 0, win::SWP_SHOWWINDOW | win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::setForegroundWindow(window);
    return window;
}

}  // namespace kvcast
