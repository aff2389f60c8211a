// The record of raise requests delivered on the desktop, shared by its processes (tests read it).
// Written on every raise, so it keeps only the newest records.
#pragma once

#include "platform/desk/desk.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kv::desk::detail {

// At least this many of the newest records stay readable; older ones are dropped in batches.
inline constexpr std::size_t kRaiseRecordsKept = 256;

void appendRaiseRecord(const std::string& directory, const RaiseRecord& record);
std::vector<RaiseRecord> readRaiseRecords(const std::string& directory);

}  // namespace kv::desk::detail
