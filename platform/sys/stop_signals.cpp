#include "platform/sys/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kv::sys {

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

int wakePipe[2] = {-1, -1};
// The first stop signal taken, 0 before. Lock-free, so the handler may use it.
std::atomic<int> firstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only what is safe in a signal handler: an atomic exchange, write(2), and for a second signal
// sigaction(2) and raise(3).
extern "C" void onSignal(int signal)
{
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, signal)) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);  // taken with the default action once this handler returns
        return;
    }
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

bool onStopSignal(std::function<void(int signal)> onStop, std::string* error)
{
    if (wakePipe[0] >= 0) {
        *error = "stop signals are already handled";
        return false;
    }
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("pipe2: ") + std::strerror(errno);
        return false;
    }
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, onStop = std::move(onStop)] {
        char byte = 0;
        while (read(wakePipe[0], &byte, 1) == 1) { }
        notifier->setEnabled(false);  // once: later signals end the process in the handler
        onStop(firstSignal.load());
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal);  // one handler at a time: the second waits for the first
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) {
        if (sigaction(signal, &action, nullptr) != 0) {
            *error = std::string("sigaction: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace kv::sys
