// Process-wide state of the viewer that the start-up owns and every other part reads.
#pragma once

#include "cast/session/cast_config.h"
#include "platform/win/win.h"

#include <atomic>
#include <cstdint>

namespace kvcast {

// Filled once by the start-up before any thread starts; threads that outlive a change take a copy.
CastConfig& castConfig();

// True from start until the main window is destroyed.
extern std::atomic<bool> running;

// The chrome theme chosen at start (painting reads it).
extern std::atomic<bool> darkTheme;

// The device screen in touch coordinates: the stream size at start, later what the device reports.
extern std::atomic<std::int32_t> touchSpaceWidth;
extern std::atomic<std::int32_t> touchSpaceHeight;

// Set by the start-up before the workers start; read from any thread after that.
extern kv::win::Hwnd mainWindow;

}  // namespace kvcast
