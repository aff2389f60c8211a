#pragma once
// An Annex B H.264 file cut into access units by libavcodec's parser: the units the media socket
// would carry, one message each.

#include <cstdint>
#include <string>
#include <vector>

using AccessUnit = std::vector<std::uint8_t>;

// Empty when the file cannot be read.
std::vector<AccessUnit> readAccessUnits(const std::string& path);
