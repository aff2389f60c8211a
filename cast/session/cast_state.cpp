/*
 * Holds the process-wide viewer state: the configuration, plus flags and sizes that threads read
 * without a lock.
 */
#include "cast/session/cast_state.h"

#include <mutex>

namespace kvcast {

namespace {

std::mutex configMutex;

}  // namespace

CastConfig& castConfig()
{
    static CastConfig config;
    return config;
}

CastConfig castConfigCopy()
{
    std::lock_guard lock(configMutex);
    return castConfig();
}

void updateCastConfig(const std::function<void(CastConfig&)>& change)
{
    // Held while the callback runs, so it must not call castConfigCopy() or updateCastConfig()
    // itself.
    std::lock_guard lock(configMutex);
    change(castConfig());
}

std::atomic<bool> running{false};
std::atomic<bool> darkTheme{true};
std::atomic<std::int32_t> touchSpaceWidth{750};
std::atomic<std::int32_t> touchSpaceHeight{1334};
kv::win::Hwnd mainWindow = 0;

}  // namespace kvcast
