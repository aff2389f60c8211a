// The viewer's running parts, one of each per process: the frame queue between the media session
// and the decode thread, the WebSocket sessions, the decode worker and the one VideoPipeline.
//
// Made on first use, after the main window exists (their callbacks post to it and repaint it).
// The start step brings them up and the shutdown takes them down; see viewer_main.cpp for the order.
#pragma once

#include "cast/session/cast_sessions.h"
#include "cast/session/relay_handover.h"
#include "cast/session/stream_restart.h"
#include "cast/video/decodeworker.h"
#include "cast/video/framequeue.h"
#include "cast/video/videopipeline.h"

#include <atomic>
#include <memory>

namespace kvcast {

struct CastRuntime {
    CastRuntime();

    FrameQueue queue;
    // Set while a quality change, device switch or reconnect restarts the stream.
    std::atomic<bool> streamBusy{false};
    CastSessions sessions;
    // The shell's relay states, acted on in order off the window thread.
    RelayHandover relayHandover{sessions};
    DecodeWorker decoder;
    // Quality change, device switch and reconnect.
    StreamRestarts restarts;
    // Created at start-up, initialised by the start step, destroyed at shutdown.
    std::unique_ptr<VideoPipeline> pipeline;
};

CastRuntime& castRuntime();

}  // namespace kvcast
