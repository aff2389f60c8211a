// Starting and stopping the device's screen stream at the backend (websocket/start and /stop).
// The backend knows the stream by device id only, so every start first stops whatever runs.
#pragma once

#include "cast/session/cast_config.h"

#include <string>
#include <string_view>

namespace kvcast {

// Asks for a new stream; on success mediaUrl and mediaToken of the config are set. With both
// already set (--media-url and --media-token) nothing is sent. Callers that need a fresh stream
// clear both first.
bool startStream(CastConfig& config, std::string& error);

// The media URL and token of a started copy into the process-wide configuration, and their end
// there (a restart needs a fresh stream).
void takeMediaEndpoint(const CastConfig& started);
void clearMediaEndpoint();

// Stops the stream of the process-wide configuration's device; true on HTTP 200.
bool stopStream(std::string& error);

// The readable text of a refused start (code other than 200).
std::string startErrorText(int code, std::string_view body, std::string_view sbid);

// The start request at launch, on a thread of its own while the windows are made.
void beginEarlyStart();
// Waits for it; its result and, on failure, its error text.
bool finishEarlyStart(std::string& error);

}  // namespace kvcast
