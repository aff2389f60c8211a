/*
 * Runs a child with its output on a pipe and splits its CPU and wall time into start-up and steady
 * playing. A second thread sits in runChild while the calling thread reads the pipe, samples the
 * child's CPU time when the awaited text appears and again after the steady span, then sends
 * SIGTERM. The two threads share the atomic pid and ended flag; usage.total belongs to the waiting
 * thread until it is joined.
 */
#include "child_watch.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Reads what the child prints and tells whether the text has come by, across reads.
class OutputScan {
public:
    OutputScan(int fd, std::string text)
        : m_fd(fd)
        , m_text(std::move(text))
    {
    }

    // Waits up to the time-out for output; false once the child's end of the pipe is closed.
    bool read(std::chrono::milliseconds timeout)
    {
        pollfd p{.fd = m_fd, .events = POLLIN, .revents = 0};
        // No output within the time-out is not the end: true hands control back so that the caller
        // can check its clocks.
        if (poll(&p, 1, int(timeout.count())) <= 0)
            return true;
        char chunk[4096];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n <= 0)
            return n < 0 && errno == EINTR;
        if (!m_seen) {
            // The tail keeps as many characters as the text has, so a match cut by two reads is
            // found: for "frame", "xxfra" and then "me" join to "xxframe".
            m_tail.append(chunk, std::size_t(n));
            m_seen = m_tail.find(m_text) != std::string::npos;
            if (m_tail.size() > m_text.size())
                m_tail.erase(0, m_tail.size() - m_text.size());
        }
        return true;
    }

    bool seen() const { return m_seen; }

private:
    const int m_fd;
    const std::string m_text;
    std::string m_tail;
    bool m_seen = false;
};

}  // namespace

WatchUsage watchChild(WatchRun watch)
{
    WatchUsage usage;
    int pipeFds[2];
    // Close-on-exec keeps both original ends out of the child, which writes only through the
    // copies made for its standard output and error.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        usage.error = "no pipe";
        return usage;
    }
    std::atomic<long> pid{0};
    std::atomic<bool> ended{false};
    watch.run.outputFd = pipeFds[1];
    watch.run.onStart = [&pid](long started) { pid = started; };
    const Clock::time_point started = Clock::now();
    std::thread waiter([&] {
        usage.total = runChild(watch.run);
        ended = true;
    });
    // A child that cannot be started never reports a pid, so the ended flag must also end this
    // wait.
    while (pid == 0 && !ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The child holds its own copy now; ours would keep the pipe open after it ends.
    close(pipeFds[1]);

    OutputScan output(pipeFds[0], watch.firstFrameText);
    Clock::time_point firstFrame{}, steadyEnd{};
    double cpuAtFirstFrame = 0;
    bool measured = false;
    while (!ended && output.read(std::chrono::milliseconds(5))) {
        const Clock::time_point now = Clock::now();
        if (firstFrame == Clock::time_point{} && output.seen()) {
            firstFrame = now;
            cpuAtFirstFrame = processCpuSecondsOf(pid);
            usage.startupCpuSeconds = cpuAtFirstFrame;
            usage.startupWallSeconds = secondsBetween(started, now);
        } else if (firstFrame != Clock::time_point{} && !measured && now - firstFrame >= watch.steady) {
            steadyEnd = now;
            usage.steadyCpuSeconds = processCpuSecondsOf(pid) - cpuAtFirstFrame;
            usage.steadyWallSeconds = secondsBetween(firstFrame, steadyEnd);
            measured = true;
            // The loop reads on after the signal, so the child cannot block on a full pipe while
            // it shuts down.
            kill(pid_t(pid), SIGTERM);
        } else if (firstFrame == Clock::time_point{} && now - started >= watch.startLimit) {
            usage.error = "no first frame within the start limit";
            kill(pid_t(pid), SIGTERM);
            break;
        }
    }
    // The read end stays open until the child is reaped, so late output does not meet a closed
    // pipe.
    waiter.join();
    close(pipeFds[0]);
    if (!usage.total.ok && usage.error.empty())
        usage.error = usage.total.error;
    else if (usage.error.empty() && !measured)
        usage.error =
            std::string(firstFrame == Clock::time_point{} ? "ended before its first frame" : "ended while measured")
            + " (exit " + std::to_string(usage.total.exitCode) + ")";
    return usage;
}
