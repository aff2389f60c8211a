// Reveal a file in the file manager (Explorer's "/select," on Windows).
#pragma once

#include <string>

namespace kv::sys {

// Shows the file's folder with the file selected (org.freedesktop.FileManager1.ShowItems on the
// session bus); where no file manager answers there, opens the folder with xdg-open. The path is
// passed as an argument, never through a shell. With KV_SYS_RECORD naming a file (tests), the
// request is appended to it as the line "reveal <path>" and nothing is started. Any thread.
bool revealFile(const std::string& path);

}  // namespace kv::sys
