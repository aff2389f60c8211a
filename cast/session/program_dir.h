// The folder that holds the running program's own executable.
#pragma once

#include <filesystem>

namespace kvcast {

// Empty when the executable's path cannot be obtained.
std::filesystem::path programDirectory();

}  // namespace kvcast
