// Open a folder in the file manager (a shell "open" of a folder on Windows).
#pragma once

#include <string>

namespace kv::sys {

// Hands the folder, as a local-file URL, to the xdg-open found on the PATH and does not wait for it;
// the URL is one argument, never seen by a shell. False with a reason in error when xdg-open is
// missing or cannot be started. With KV_SYS_RECORD naming a file (tests), the request is appended to
// it as the line "open <folder>" and nothing is started. Any thread.
bool openFolder(const std::string& folder, std::string* error);

}  // namespace kv::sys
