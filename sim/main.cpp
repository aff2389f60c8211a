// kv-sim: the local stand-in for the service backend. Prints one line
// "kv-sim listening admin=PORT user=PORT" on standard output once both ports are open.

#include "app/options.h"
#include "app/sim_app.h"

#include <QGuiApplication>

#include <cstdio>

#include <malloc.h>

int main(int argc, char** argv)
{
    // Every stream's encoder allocates and frees buffers of megabytes on threads of its own. Left to
    // itself, glibc raises its mmap threshold past the first such buffer freed, and later ones come
    // from the threads' arenas, which keep their pages after the stream ends: streams that come and
    // go then raise kv-sim's memory round after round. A fixed threshold gives them back at once.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // The device screens are drawn with fonts, which need a GUI application; kv-sim shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kv-sim"));

    kvsim::SimOptions options;
    QString message;
    switch (kvsim::parseOptions(QCoreApplication::arguments(), &options, &message)) {
    case kvsim::ParseResult::Help:
        std::fputs(qPrintable(message), stdout);
        return 0;
    case kvsim::ParseResult::Error:
        std::fprintf(stderr, "kv-sim: %s\n", qPrintable(message));
        return 2;
    case kvsim::ParseResult::Run:
        break;
    }

    kvsim::SimApp sim;
    if (!sim.configure(options, &message)) {
        std::fprintf(stderr, "kv-sim: %s\n", qPrintable(message));
        return 2;
    }
    if (sim.state().accounts.isEmpty())
        std::fputs("kv-sim: no accounts given (--staff, --customer or --config): every login is refused\n", stderr);
    if (!sim.listen(options, &message)) {
        std::fprintf(stderr, "kv-sim: %s\n", qPrintable(message));
        return 1;
    }
    std::printf("kv-sim listening admin=%u user=%u\n", unsigned(sim.adminPort()), unsigned(sim.userPort()));
    std::fflush(stdout);
    return app.exec();
}
