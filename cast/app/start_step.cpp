/*
 * Brings the video up once the window exists, and carries a fatal error from wherever it occurs to
 * a message box that closes the window. The start runs in order: finish the early start, start the
 * sessions, initialise the pipeline, publish it to the decoder, then start decoding. A failure at
 * any step leaves the later ones undone and posts its text.
 */
#include "cast/app/start_step.h"

#include "cast/app/cast_runtime.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/session/stream_control.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/touch_input.h"

#include <mutex>

namespace kvcast {

namespace {

// Guards fatalText, which postFatal may write on one thread while the window's thread reads it.
std::mutex fatalMutex;
std::string fatalText;
bool started = false;  // UI thread only

// The presenter's output: the video child's client size, each side even and at least 2.
int outputSide(int side)
{
    // Clearing the lowest bit rounds down to even: 333 becomes 332 and 594 stays. Sides of 0, 1 or
    // 2, as in a collapsed window, give 2.
    return side < 3 ? 2 : side & ~1;
}

// Sessions first, so that the stream is on its way while the decoder opens.
void startVideo(kv::win::Hwnd window)
{
    CastRuntime& runtime = castRuntime();
    runtime.sessions.start(castConfigCopy());
    kv::win::Rect client;
    kv::win::getClientRect(castVideoChild(), client);
    VideoPipeline& pipeline = *runtime.pipeline;
    std::string error;
    if (!pipeline.init(castVideoSurface(), outputSide(client.width()), outputSide(client.height()), error)) {
        // The sessions are already running here, so they must be stopped again before the error is
        // reported.
        runtime.sessions.stop(castTouchInput().takeFingerDown());
        logLine("decoder init: %s\n", error.c_str());
        postFatal(window, "decoder init: " + error);
        return;
    }
    // The pipeline is published only after init succeeded and before the decode thread starts, so
    // the thread finds it ready.
    runtime.decoder.publish(&pipeline);
    logEvent("decoder ready name=%s hardware=%d %ux%u", pipeline.name().c_str(), pipeline.hardware() ? 1 : 0,
             unsigned(pipeline.width()), unsigned(pipeline.height()));
    runtime.decoder.start();
    kv::win::invalidateRect(window, nullptr, false);
}

}  // namespace

void runStartStep(kv::win::Hwnd window)
{
    if (started)
        return;
    // Set before the work, so a start that fails is not tried again by a second message.
    started = true;
    if (!castRuntime().pipeline) {
        postFatal(window, "decoder missing");
        return;
    }
    std::string error;
    if (!finishEarlyStart(error)) {
        const std::string text = error.empty() ? std::string("start failed") : error;
        logLine("start failed: %s\n", text.c_str());
        postFatal(window, text);
        return;
    }
    startVideo(window);
}

void postFatal(kv::win::Hwnd window, std::string text)
{
    {
        std::lock_guard lock(fatalMutex);
        fatalText = std::move(text);
    }
    // Posted after the text is stored, so the handler finds it. A second error before the box
    // opens replaces the first text.
    kv::win::postMessage(window, WM_CAST_FATAL, 0, 0);
}

void showFatal(kv::win::Hwnd window)
{
    std::string text;
    {
        std::lock_guard lock(fatalMutex);
        // Copied so that the lock is free while the box is open; its message loop may run code
        // that calls postFatal on this same thread.
        text = fatalText;
    }
    kv::win::messageBox(window, text, "kv-pc-cast", kv::win::MB_OK | kv::win::MB_ICONERROR);
    kv::win::destroyWindow(window);
}

}  // namespace kvcast
