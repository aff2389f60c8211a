// Save a file whole or not at all (a temporary file renamed over the name, as ReplaceFile does on
// Windows).
#pragma once

#include <string>
#include <string_view>

namespace kv::sys {

// Writes bytes beside path and renames the result over it only once all of it is written: a failed
// or short write leaves neither a partial file nor a lost earlier one of that name (the temporary
// file goes too). False when the folder is missing or unwritable or the write falls short. Any thread.
bool saveWhole(const std::string& path, std::string_view bytes);

}  // namespace kv::sys
