/*
 * Routes a message by whether its window has a record in this process: local windows are reached
 * through the UI thread, others through the desktop service. Posting does not wait for the
 * procedure, while a local send does.
 */
#include "platform/desk/desk.h"
#include "platform/win/dispatch.h"
#include "platform/win/gui_thread.h"

namespace kv::win {

bool postMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (detail::findRecord(window)) {
        const Msg msg{window, message, wParam, lParam};
        detail::postToUi([msg] { detail::dispatchQueued(msg); });
        return detail::uiReady();
    }
    return window != 0 && desk::post(window, message, wParam, lParam);
}

LRESULT sendMessage(Hwnd window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (detail::findRecord(window)) {
        LRESULT result = 0;
        detail::callOnUi([&] {
            // The window may have been destroyed while the call waited for the UI thread; the
            // result then stays 0.
            if (detail::RecordPtr record = detail::findRecord(window))
                result = detail::callProc(record, message, wParam, lParam);
        });
        return result;
    }
    if (message != WM_COPYDATA || lParam == 0 || window == 0)
        return 0;
    const auto* block = reinterpret_cast<const CopyDataStruct*>(lParam);
    // The data is copied by its given length, zeros included, and a null pointer counts as empty
    // whatever cbData says.
    const std::string bytes(static_cast<const char*>(block->lpData), block->lpData ? block->cbData : 0);
    return desk::sendCopyData(wParam, window, block->dwData, bytes).value_or(0);
}

}  // namespace kv::win
