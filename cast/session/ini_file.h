// One value of an INI file, read the way the viewer reads the shell's settings file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvcast {

// The value of key in [section] (names compared without regard to case), trimmed, with one pair of
// enclosing quotes removed and cut to maxLength bytes; fallback when the file cannot be read or has
// no such key.
std::string readIniValue(const std::filesystem::path& file, std::string_view section, std::string_view key,
                         std::string_view fallback, std::size_t maxLength);

}  // namespace kvcast
