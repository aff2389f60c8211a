// kv-pc-cast as the tests need it: the real viewer, plus lines on standard input that stand for
// what a person does to its window, which no other process on this desktop can post to it:
//   "close"              WM_CLOSE to the main window, as the window system sends it;
//   "tap X Y"            a left press and release at client point X, Y of the video child;
//   "sync 1|0"           the sync chip asking for group sync on or off;
//   "notify HEX"         the bytes as one message to the shell (notifyShell);
//   "cmd NAME"           sendShellCmd(NAME);
//   "ctrl ACTION [HEX]"  sendShellCtrl(ACTION, the escaped key-value text);
//   "raise"              raiseShellWindow.
// Each shell message logs "test notify taken=0|1" once it was answered.
#include "cast/app/viewer_main.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/group_sync.h"
#include "cast/session/shell_link.h"
#include "cast/ui/cast_window.h"
#include "platform/win/win.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>

#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace win = kv::win;

namespace {

std::string unhex(const std::string& text)
{
    return QByteArray::fromHex(QByteArray::fromStdString(text)).toStdString();
}

// Runs on the UI thread, where the window procedures run.
void onUiThread(std::function<void()> work)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

void logTaken(bool taken)
{
    kvcast::logEvent("test notify taken=%d", taken ? 1 : 0);
}

void run(const std::string& line)
{
    std::istringstream words(line);
    std::string verb, first, second;
    words >> verb >> first >> second;
    if (verb == "tap" && kvcast::castVideoChild()) {
        const int x = std::stoi(first), y = std::stoi(second);
        win::postMessage(kvcast::castVideoChild(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::packPoint(x, y));
        win::postMessage(kvcast::castVideoChild(), win::WM_LBUTTONUP, 0, win::packPoint(x, y));
    } else if (verb == "sync") {
        onUiThread([want = first == "1"] { kvcast::setGroupSync(want, true); });
    } else if (verb == "notify") {
        onUiThread([text = unhex(first)] { logTaken(kvcast::notifyShell(text)); });
    } else if (verb == "cmd") {
        onUiThread([first] { logTaken(kvcast::sendShellCmd(first)); });
    } else if (verb == "ctrl") {
        onUiThread([first, extra = unhex(second)] { logTaken(kvcast::sendShellCtrl(first, extra)); });
    } else if (verb == "raise") {
        onUiThread([] { kvcast::raiseShellWindow(); });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "close" && kvcast::mainWindow) {
                win::postMessage(kvcast::mainWindow, win::WM_CLOSE, 0, 0);
                return;
            }
            run(line);
        }
    }).detach();
    return kvcast::runCastViewer(argc, argv);
}
