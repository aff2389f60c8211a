/*
 * Builds the process's single runtime and connects its parts through callbacks, so that the
 * sessions, the decode worker and the restarts reach the window and each other without direct
 * links. Callbacks that notify the window post a message or mark an area for repaint, and the
 * window's own thread does the rest.
 */
#include "cast/app/cast_runtime.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/touch_input.h"

namespace kvcast {

namespace win = kv::win;

namespace {

SessionHooks sessionHooks(CastRuntime& runtime)
{
    return {
        .sessionTaken = [] { win::postMessage(mainWindow, WM_CAST_SESSION_TAKEN, 0, 0); },
        .framesPresented =
            [&runtime] {
                // The pipeline is null until the start step publishes it, so the count reads 0
                // before then.
                const VideoPipeline* pipeline = runtime.decoder.pipeline();
                return pipeline ? unsigned(pipeline->framesShown()) : 0u;
            },
    };
}

DecodeWorker::Hooks decodeHooks(CastRuntime& runtime)
{
    return {
        .logEvent = [](const std::string& line) { logEvent("%s", line.c_str()); },
        .resendScreenStream = [&runtime] { return runtime.sessions.resendScreenStream(castConfigCopy()); },
        .postReinit =
            [](std::uint64_t request) {
                // False tells the caller that no request was queued, either because there is no
                // window yet or because the post failed.
                return mainWindow != 0 && win::postMessage(mainWindow, WM_CAST_REINIT, win::WPARAM(request), 0);
            },
        .firstFrameShown =
            [] {
                invalidateChrome(mainWindow);
                win::invalidateRect(castVideoChild(), nullptr, false);
            },
        .statsChanged = [] { invalidateChromeStats(mainWindow); },
    };
}

RestartParts restartParts(CastRuntime& runtime)
{
    return {.queue = runtime.queue,
            .sessions = runtime.sessions,
            .streamBusy = runtime.streamBusy,
            .firstFrameShown = runtime.decoder.firstFrameShown,
            .running = running,
            .takeFingerDown = [] { return castTouchInput().takeFingerDown(); },
            .repaintChrome = [] { invalidateChrome(mainWindow); }};
}

}  // namespace

// Members are built in the header's order, not this list's. The hooks may capture the runtime
// before the decoder exists because they touch it only when called, but restartParts reads the
// decoder at once, so the restarts must stay declared after it.
CastRuntime::CastRuntime()
    : queue(running)
    , sessions(queue, running, sessionHooks(*this))
    , decoder(queue, running, streamBusy, decodeHooks(*this))
    , restarts(restartParts(*this))
{
}

CastRuntime& castRuntime()
{
    static CastRuntime runtime;
    return runtime;
}

}  // namespace kvcast
