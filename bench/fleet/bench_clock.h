#pragma once
// Timing helpers. The best of several runs is the one least disturbed by the rest of the machine, so
// it is the closest figure to the cost of the work itself. Besides the wall clock, the CPU time of the
// calling thread: for a network load it leaves out the waiting on the server and the network thread,
// and keeps what the GUI thread itself spends on the replies.

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <limits>

inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Span {
    qint64 wallNs = std::numeric_limits<qint64>::max();
    qint64 cpuNs = std::numeric_limits<qint64>::max();

    void keepBest(const Span& other)
    {
        wallNs = std::min(wallNs, other.wallNs);
        cpuNs = std::min(cpuNs, other.cpuNs);
    }
};

template <typename Work>
Span measure(Work&& work)
{
    const qint64 cpu = threadCpuNs();
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed(), threadCpuNs() - cpu};
}

template <typename Work>
qint64 elapsedNs(Work&& work)
{
    return measure(work).wallNs;
}

template <typename Work>
qint64 bestOfNs(int runs, Work&& work)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i)
        best = std::min(best, elapsedNs(work));
    return best;
}

inline double toMs(qint64 ns)
{
    return double(ns) / 1e6;
}
