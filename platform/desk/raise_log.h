// The record of raise requests delivered on the desktop, shared by its processes (tests read it).
#pragma once

#include "platform/desk/desk.h"

#include <string>
#include <vector>

namespace kv::desk::detail {

void appendRaiseRecord(const std::string& directory, const RaiseRecord& record);
std::vector<RaiseRecord> readRaiseRecords(const std::string& directory);

}  // namespace kv::desk::detail
