// Top-level windows on the desktop: their handles, entries, and the messages other processes send.
#pragma once

#include "platform/win/window_record.h"

namespace kv::win::detail {

// Delivers desktop messages on the UI thread's event loop.
void joinDesktop();
// Publishes a top-level window and returns its handle (0 when the desktop is unusable). Messages
// for it are dispatched to its procedure on the UI thread.
Hwnd publishWindow(const std::string& className, const std::string& title, bool visible, Hwnd owner);
void withdrawWindow(Hwnd window);

}  // namespace kv::win::detail
