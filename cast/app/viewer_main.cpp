#include "cast/app/viewer_main.h"

#include "cast/app/cast_runtime.h"
#include "cast/app/session_window.h"
#include "cast/net/http_client.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/session/chrome_theme.h"
#include "cast/session/group_sync.h"
#include "cast/session/peer_windows.h"
#include "cast/session/program_dir.h"
#include "cast/session/stream_control.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/chrome_click.h"
#include "cast/ui/touch_input.h"
#include "platform/sys/stop_signals.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace kvcast {

namespace {

void configure(int argc, char** argv)
{
    CastConfig& config = castConfig();
    TokenSources sources;
    readCastEnvironment(config, sources, [](const char* name) -> const char* { return std::getenv(name); });
    parseCastOptions(config, sources, std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
    addLogSecret(config.token);
    addLogSecret(config.mediaToken);
    logLine("token env=%d cli=%d\n", sources.environment ? 1 : 0, sources.commandLine ? 1 : 0);
}

void pickTheme()
{
    const bool dark = pickDarkTheme(castConfig().theme, programDirectory());
    darkTheme = dark;
    logLine("chrome theme %s\n", dark ? "dark" : "light");
}

void normaliseSize()
{
    CastConfig& config = castConfig();
    normaliseStreamSize(config);
    touchSpaceWidth = config.width;
    touchSpaceHeight = config.height;
}

// What the window shows of the decode thread's state.
ChromeStatus chromeStatus()
{
    const CastRuntime& runtime = castRuntime();
    return ChromeStatus{.firstFrameShown = runtime.decoder.firstFrameShown,
                        .statGapMs = runtime.decoder.statGapMs,
                        .qualityLevel = runtime.restarts.qualityLevel(),
                        .streamBusy = runtime.streamBusy,
                        .groupSync = groupSyncFlag()};
}

CastWindowHooks windowHooks()
{
    CastWindowHooks hooks;
    hooks.otherMessages = sessionWindowProc;
    hooks.chromeClick = handleChromeClick;
    hooks.status = chromeStatus;
    hooks.videoGeometry = [](int width, int height, bool landscape) {
        if (VideoPipeline* pipeline = castRuntime().pipeline.get())
            pipeline->setGeometry(width, height, landscape);
    };
    return hooks;
}

// Touches go out on the sessions, and while group sync is on to the peer windows as well.
void connectTouchInput()
{
    CastSessions& sessions = castRuntime().sessions;
    TouchHooks hooks;
    hooks.sendControl = [&sessions](std::string_view text) { return sessions.sendControlText(text); };
    hooks.sendMedia = [&sessions](std::string_view text) { return sessions.sendMediaText(text); };
    hooks.sendRelay = [&sessions](std::string_view text) { return sessions.sendRelayText(text); };
    hooks.groupSync = groupSyncFlag;
    hooks.livePeers = livePeerWindows;
    castTouchInput().setHooks(std::move(hooks));
}

// The sync chip repaints whenever group sync changes, whoever changed it.
void connectShellLink()
{
    setGroupSyncRepaint([] { invalidateChrome(mainWindow); });
}

// A stop request by signal closes the window as its × does; the shutdown after the message loop then
// stops the stream at the backend and closes the sockets and the log.
void closeOnStopSignal()
{
    std::string error;
    if (!kv::sys::onStopSignal(
            [](int signal) {
                logEvent("stop signal %d: closing the window", signal);
                kv::win::destroyWindow(mainWindow);
            },
            &error))
        logLine("stop signals not handled: %s\n", error.c_str());
}

// The stream is stopped at the backend before the sockets close (the backend then ends them
// itself), and the decoder goes only after the decode thread that uses it.
int shutDown()
{
    running = false;
    CastRuntime& runtime = castRuntime();
    runtime.queue.wakeAll();
    // A stream restart still running must leave before the parts it uses go.
    if (!runtime.restarts.waitIdle(std::chrono::seconds(10)))
        logLine("restart still running at shutdown\n");
    runtime.relayHandover.stop();
    std::string ignored;
    stopStream(ignored);
    runtime.sessions.stop(castTouchInput().takeFingerDown());
    runtime.decoder.join();
    runtime.decoder.publish(nullptr);
    runtime.pipeline.reset();
    closeCastLog();
    closeHttpSession();
    return kExitOk;
}

}  // namespace

int runCastViewer(int& argc, char** argv)
{
    // Unbuffered before the first output (a buffer can only be changed then): the decoder's own
    // printf lines must come out in step with the log lines.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    running = true;
    configure(argc, argv);
    pickTheme();
    normaliseSize();

    const CastConfig& config = castConfig();
    if (!config.logFile.empty()) {
        std::string reason;
        if (!openCastLog(config.logFile, reason)) {
            std::fprintf(stderr, "cannot open log-file %s\n", config.logFile.c_str());
            return kExitNoLogFile;
        }
        logLine("log-file %s\n", config.logFile.c_str());
    }
    startLogClock();
    beginEarlyStart();

    kv::win::startup(argc, argv);
    // Peers are the viewers of the same shell; the window's entry says which one that is.
    kv::win::setShellProcess(config.shellPid);
    connectShellLink();
    mainWindow = registerCastWindowClasses(windowHooks()) ? createCastWindow(config.sbid) : 0;
    if (!mainWindow) {
        std::string ignored;
        finishEarlyStart(ignored);
        closeCastLog();
        return kExitNoWindow;
    }
    connectTouchInput();
    closeOnStopSignal();
    castRuntime().pipeline = std::make_unique<VideoPipeline>();
    kv::win::postMessage(mainWindow, WM_CAST_START, 0, 0);
    kv::win::runMessageLoop();

    // The window can go before its start message ran; the start thread is joined either way.
    std::string ignored;
    finishEarlyStart(ignored);
    const int code = shutDown();
    kv::win::shutdown();
    return code;
}

}  // namespace kvcast
