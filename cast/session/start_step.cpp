/*
 * Completes the stream start on the UI thread and reports its failure. A failure stores its text
 * under a mutex and posts a message; handling that message shows the text and then destroys the
 * window, so the box does not open inside the start step itself.
 */
#include "cast/session/start_step.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/stream_control.h"

#include <mutex>

namespace kvcast {

namespace {

std::mutex fatalMutex;
std::string fatalText;
bool started = false;  // UI thread only

}  // namespace

void runStartStep(kv::win::Hwnd window)
{
    // A second start message does nothing, even when the first attempt failed.
    if (started)
        return;
    started = true;
    std::string error;
    if (!finishEarlyStart(error)) {
        const std::string text = error.empty() ? std::string("start failed") : error;
        logLine("start failed: %s\n", text.c_str());
        postFatal(window, text);
        return;
    }
}

void postFatal(kv::win::Hwnd window, std::string text)
{
    {
        // The text is stored before the message is posted, so it is there when the message is
        // handled.
        std::lock_guard lock(fatalMutex);
        fatalText = std::move(text);
    }
    kv::win::postMessage(window, WM_CAST_FATAL, 0, 0);
}

void showFatal(kv::win::Hwnd window)
{
    std::string text;
    {
        // Copied out so that the lock is not held while the box is open, which would block a
        // thread calling postFatal.
        std::lock_guard lock(fatalMutex);
        text = fatalText;
    }
    kv::win::messageBox(window, text, "kv-pc-cast", kv::win::MB_OK | kv::win::MB_ICONERROR);
    kv::win::destroyWindow(window);
}

}  // namespace kvcast
