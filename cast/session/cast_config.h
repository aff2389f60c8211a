// The launch configuration of the viewer: defaults, then the environment, then the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvcast {

struct CastConfig {
    std::string apiBase;  // the built-in admin backend until the environment or --api says otherwise
    std::string token;
    std::string sbid;
    std::string role = "staff";
    std::string mediaUrl;
    std::string mediaToken;
    std::string logFile;
    std::string theme;
    std::string relayUrl;
    std::string relayId;
    std::uint64_t shellHwnd = 0;
    std::uint32_t shellPid = 0;
    std::int32_t slot = -1;
    std::int32_t width = 750;
    std::int32_t height = 1334;
    std::uint32_t bps = 1800000;
    std::int32_t fps = 30;
    std::int32_t gop = 100000;
};

// Where the session token came from, for the start-up log (never the token itself).
struct TokenSources {
    bool environment = false;
    bool commandLine = false;
};

// The built-in admin backend's API base.
std::string defaultApiBase();

// A getenv-shaped lookup, so tests can feed a table instead of the process environment.
using EnvLookup = const char* (*)(const char* name);

// KV_WEB_TOKEN, KV_WEB_API and KV_SBID, each only when set and non-empty.
void readCastEnvironment(CastConfig& config, TokenSources& sources, EnvLookup lookup);

// The options after the program name. A recognised name takes the next argument as its value,
// whatever it looks like; a name in the last position and unknown arguments are skipped; later
// occurrences win. Parsing never fails.
void parseCastOptions(CastConfig& config, TokenSources& sources, const std::vector<std::string_view>& args);

// A width below 2 becomes 750 and a height below 2 becomes 1334; others are rounded down to even.
void normaliseStreamSize(CastConfig& config);

// Only the exact role "user" selects the personal-account paths.
bool isUserRole(const CastConfig& config);

// Number options: leading white space and one sign, digits up to the first non-digit; no digits
// give 0. A value outside the field's range is held at the nearest end of it (a negative value of an
// unsigned field gives 0).
template <typename T>
T parseDecimalOption(std::string_view text);

}  // namespace kvcast
