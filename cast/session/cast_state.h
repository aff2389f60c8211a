// Process-wide state of the viewer that the start-up owns and every other part reads.
#pragma once

#include "cast/session/cast_config.h"
#include "platform/win/win.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace kvcast {

// Filled once by the start-up before any thread starts; threads that outlive a change take a copy.
// Once threads run, the fields a stream restart or the shell's relay state changes (device id, media
// URL and token, rates, relay room) are read through castConfigCopy and written through
// updateCastConfig, both under the configuration lock; the other fields never change.
CastConfig& castConfig();
CastConfig castConfigCopy();
void updateCastConfig(const std::function<void(CastConfig&)>& change);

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
