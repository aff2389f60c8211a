// A request from outside to stop (SIGTERM from a session or service manager, `timeout` or `kill`,
// SIGINT from a terminal's Ctrl+C, SIGHUP when the terminal goes), handed to the event loop so that
// the program leaves through its own normal path, as a Windows program does on WM_CLOSE.
#pragma once

#include <functional>
#include <string>

namespace kv::sys {

// Handles SIGTERM, SIGINT and SIGHUP from now on. The first of them calls onStop(signal) once, on
// the calling thread's Qt event loop (the handler itself only writes to a pipe that the loop reads);
// any later one ends the process at once, as that signal's default action does, so a shutdown that
// hangs can still be cut short. Call once, on the thread that runs the program's event loop, after
// the application object exists. False with a reason in error when the pipe or the handlers cannot
// be set up (the signals then keep their default action).
bool onStopSignal(std::function<void(int signal)> onStop, std::string* error);

}  // namespace kv::sys
