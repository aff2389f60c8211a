// Where the desktop lives and how its files are named.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kv::desk::detail {

// $KV_DESK_DIR, else <runtime dir>/kvpc-desk; created mode 0700. Nothing when the folder cannot be
// made private to this user (logged).
std::optional<std::string> openDirectory();

// One socket per process, named by pid and start time so that a reused pid never reaches a stale one.
std::string socketPath(const std::string& directory, pid_t pid, std::uint64_t startTime);
std::string entryPath(const std::string& directory, std::uint64_t handle);
std::string raiseLogPath(const std::string& directory);

inline constexpr const char* kEntrySuffix = ".win";

}  // namespace kv::desk::detail
