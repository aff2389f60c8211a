/*
 * Dispatches the main window's messages: each case hands its work to the start step, the runtime's
 * decoder and restarts, the shell link or the UI helpers. Other threads post here, so that windows
 * and message boxes are handled on the window's thread. The window's life frames it all: creation
 * records the handle and announces it, destruction leaves the peers, stops the workers and ends
 * the message loop.
 */
#include "cast/app/session_window.h"

#include "cast/app/cast_runtime.h"
#include "cast/app/shell_link_window.h"
#include "cast/app/start_step.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/ui/cast_commands.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/menu_commands.h"
#include "cast/ui/pkg_picker.h"
#include "cast/ui/touch_input.h"

namespace kvcast {

namespace win = kv::win;

namespace {

// The menus' quality, switch and reconnect entries.
bool runRestartCommand(win::Hwnd window, int id)
{
    StreamRestarts& restarts = castRuntime().restarts;
    switch (id) {
    case kCmdQualityLow:
    case kCmdQualityStandard:
    case kCmdQualityHigh:
        // The level is the distance from the low entry, so low gives 0; the three quality ids must
        // stay consecutive and in this order.
        restarts.setQuality(window, id - kCmdQualityLow);
        return true;
    case kCmdPreviousDevice:
        restarts.switchDevice(window, -1);
        return true;
    case kCmdNextDevice:
        restarts.switchDevice(window, +1);
        return true;
    case kCmdReconnect:
        restarts.reconnect(window);
        return true;
    default:
        return false;
    }
}

// The chrome is repainted after success and failure alike, but on failure only once the user has
// closed the box.
void qualityDone(win::Hwnd window, bool failed)
{
    if (failed)
        win::messageBox(window, "画质切换失败，请重试或重连。", "云机", win::MB_OK | win::MB_ICONWARNING);
    invalidateChrome(window);
}

// The box is modal and runs its own message loop, so the window procedure can be entered again
// while it is open.
void showSessionTaken(win::Hwnd window)
{
    win::messageBox(window,
                    "控机会话已被其他客户端接管。\n本窗口已停止出画。可关闭后重新打开，或点侧栏「重连」再次接管。",
                    "云机", win::MB_OK | win::MB_ICONINFORMATION);
}

}  // namespace

win::LRESULT sessionWindowProc(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case WM_CAST_START:
        runStartStep(window);
        return 0;
    case WM_CAST_FATAL:
        showFatal(window);
        return 0;
    case WM_CAST_REINIT:
        // wParam brings back the request number that the decode worker's postReinit hook posted.
        castRuntime().decoder.serveReinit(std::uint64_t(wParam));
        return 0;
    case win::WM_COMMAND:
        // The low word is the command id; the high word can hold a notification code. Restart
        // commands are tried only when runCastCommand declines the id, and an id that neither
        // takes goes to the default procedure.
        if (runCastCommand(window, win::loWord(wParam)) || runRestartCommand(window, win::loWord(wParam)))
            return 0;
        return win::defWindowProc(window, message, wParam, lParam);
    case WM_CAST_QUALITY_DONE:
        qualityDone(window, lParam == 1);
        return 0;
    case WM_CAST_DEVICE_CHANGED:
        // The device id is read from the config when the message is handled, so after two quick
        // switches both messages show the newer device.
        showCastDevice(window, castConfigCopy().sbid);
        return 0;
    case WM_CAST_PKG_LIST:
        showPackagePicker(window);
        return 0;
    case WM_CAST_SESSION_TAKEN:
        showSessionTaken(window);
        return 0;
    case win::WM_CREATE:
        // Known from here on: the shell link names the window before createCastWindow returns.
        mainWindow = window;
        announceCastWindow(window);
        return 0;
    case win::WM_COPYDATA:
        return takeShellCopyData(reinterpret_cast<const win::CopyDataStruct*>(lParam));
    case WM_CAST_PEER_TOUCH:
    case WM_CAST_PEER_SYNC:
    case WM_CAST_PEER_ADD:
    case WM_CAST_PEER_REMOVE:
        takePeerMessage(window, message, wParam, lParam);
        return 0;
    case win::WM_DESTROY:
        leaveCastGroup(window);
        // Workers see the end at once; the decode thread must not sleep out its wait.
        running = false;
        // The flag must be cleared before the wake-up, or a woken thread could still see it set
        // and go back to waiting.
        castRuntime().queue.wakeAll();
        win::postQuitMessage(0);
        return 0;
    default:
        return win::defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace kvcast
