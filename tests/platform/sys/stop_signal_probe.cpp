// A program that leaves on a stop signal through a shutdown the test controls: it prints "ready" once
// the signals are handled and "stop <signal> main=<1|0>" when its stop call runs (main: on the event
// loop's thread), then shuts down until a line arrives on its input, and exits 0.
#include "platform/sys/stop_signals.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string error;
    const bool handled = kv::sys::onStopSignal(
        [](int signal) {
            const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
            std::printf("stop %d main=%d\n", signal, onMain ? 1 : 0);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return;
            QCoreApplication::quit();
        },
        &error);
    if (!handled) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::puts("ready");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
