#include "platform/win/gui_thread.h"
#include "platform/win/win.h"

#include <QApplication>
#include <QThreadPool>

namespace kv::win {

void startup(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) {
        // Lives until the process ends, like the system's window station.
        auto* app = new QApplication(argc, argv);
        // Windows end the program through WM_DESTROY and postQuitMessage, not by closing the last one.
        app->setQuitOnLastWindowClosed(false);
    }
    detail::uiReady();
}

void shutdown()
{
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace kv::win
