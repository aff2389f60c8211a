// kv-pc-cast as the tests need it: the real viewer, plus a line "close" on standard input closes its
// main window as the window system would (WM_CLOSE), so that a test can watch the normal shutdown.
// Nothing else on another process's desktop can post WM_CLOSE to it.
#include "cast/session/cast_state.h"
#include "cast/session/viewer_main.h"
#include "platform/win/win.h"

#include <iostream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "close" && kvcast::mainWindow) {
                kv::win::postMessage(kvcast::mainWindow, kv::win::WM_CLOSE, 0, 0);
                return;
            }
        }
    }).detach();
    return kvcast::runCastViewer(argc, argv);
}
