#include "cast/session/cast_state.h"

namespace kvcast {

CastConfig& castConfig()
{
    static CastConfig config;
    return config;
}

std::atomic<bool> running{false};
std::atomic<bool> darkTheme{true};
std::atomic<std::int32_t> touchSpaceWidth{750};
std::atomic<std::int32_t> touchSpaceHeight{1334};
kv::win::Hwnd mainWindow = 0;

}  // namespace kvcast
