// The viewer from process entry to exit: configuration, theme, log, early stream start, windows,
// message loop and shutdown.
#pragma once

namespace kvcast {

// Exit codes of the viewer.
constexpr int kExitOk = 0;
constexpr int kExitNoWindow = 3;
constexpr int kExitNoLogFile = 5;

int runCastViewer(int& argc, char** argv);

}  // namespace kvcast
