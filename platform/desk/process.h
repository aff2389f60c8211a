// Process identity that survives pid reuse: a pid together with its start time.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace kv::desk::detail {

// The start time of the process in clock ticks since boot, 0 when no such process runs.
std::uint64_t processStartTime(pid_t pid);

// True when pid names the same process that started at the given time.
bool processAlive(pid_t pid, std::uint64_t startTime);

}  // namespace kv::desk::detail
