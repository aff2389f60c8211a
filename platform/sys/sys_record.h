// The test record of platform/sys: with KV_SYS_RECORD naming a file, requests to the desktop are
// written there as lines instead of being carried out.
#pragma once

#include <string>
#include <string_view>

namespace kv::sys::detail {

// Appends "<verb> <argument>\n" to the record and returns true when KV_SYS_RECORD is set; false
// (nothing written) when it is not.
bool recordRequest(std::string_view verb, const std::string& argument);

}  // namespace kv::sys::detail
