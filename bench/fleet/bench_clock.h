#pragma once
// Timing helpers. The best of several runs is the one least disturbed by the rest of the machine, so
// it is the closest figure to the cost of the work itself. Besides the wall clock, the CPU time of the
// calling thread: for a network load it leaves out the waiting on the server and the network thread,
// and keeps what the GUI thread itself spends on the replies; and the CPU time of the whole process,
// network thread and any other included.

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

inline qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline qint64 processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Span {
    qint64 wallNs = std::numeric_limits<qint64>::max();
    qint64 cpuNs = std::numeric_limits<qint64>::max();
    qint64 processCpuNs = std::numeric_limits<qint64>::max();

    void keepBest(const Span& other)
    {
        wallNs = std::min(wallNs, other.wallNs);
        cpuNs = std::min(cpuNs, other.cpuNs);
        processCpuNs = std::min(processCpuNs, other.processCpuNs);
    }
};

// The spans of interleaved rounds; each figure's median is taken on its own.
class SpanSeries {
public:
    void add(const Span& span) { m_spans.push_back(span); }
    int size() const { return int(m_spans.size()); }

    Span median() const { return {medianOf(&Span::wallNs), medianOf(&Span::cpuNs), medianOf(&Span::processCpuNs)}; }

private:
    qint64 medianOf(qint64 Span::*figure) const
    {
        std::vector<qint64> values;
        for (const Span& span : m_spans)
            values.push_back(span.*figure);
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        const size_t mid = values.size() / 2;
        return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
    }

    std::vector<Span> m_spans;
};

template <typename Work>
Span measure(Work&& work)
{
    const qint64 cpu = threadCpuNs();
    const qint64 process = processCpuNs();
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed(), threadCpuNs() - cpu, processCpuNs() - process};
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
