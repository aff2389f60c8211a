// kv-pc-cast as the tests need it: the real viewer, plus lines on standard input that stand for
// what a person does to its window, which no other process on this desktop can post to it:
//   "close"     WM_CLOSE to the main window, as the window system sends it;
//   "tap X Y"   a left press and release at client point X, Y of the video child.
#include "cast/session/cast_state.h"
#include "cast/app/viewer_main.h"
#include "cast/ui/cast_window.h"
#include "platform/win/win.h"

#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace win = kv::win;

int main(int argc, char** argv)
{
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);) {
            std::istringstream words(line);
            std::string verb;
            int x = 0, y = 0;
            words >> verb >> x >> y;
            if (verb == "close" && kvcast::mainWindow) {
                win::postMessage(kvcast::mainWindow, win::WM_CLOSE, 0, 0);
                return;
            }
            if (verb == "tap" && kvcast::castVideoChild()) {
                win::postMessage(kvcast::castVideoChild(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::packPoint(x, y));
                win::postMessage(kvcast::castVideoChild(), win::WM_LBUTTONUP, 0, win::packPoint(x, y));
            }
        }
    }).detach();
    return kvcast::runCastViewer(argc, argv);
}
