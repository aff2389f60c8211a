// bench-viewers: 1, 5 and 10 real kv-pc-cast processes open at once on kv-sim, one device each, at the
// viewer's default stream size. Each viewer is measured by the kernel (wait4): CPU time and peak
// memory per viewer beside one viewer's, medians over rounds that run the counts in alternating
// order. kv-sim's CPU per stream is printed beside them: it encodes every stream.
//
//   bench-viewers [--seconds S] [--rounds R]
#include "bench_sim.h"
#include "child_usage.h"
#include "int_option.h"
#include "median.h"
#include "sim_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array<int, 3> kCounts{1, 5, 10};
constexpr int kMaxViewers = 10;
constexpr quint64 kFleetSeed = 1019;

using Auth = QList<QPair<QByteArray, QByteArray>>;

// Frames the viewer decoded: the sum of the per-second rates its log states.
int decodedFrames(const QString& logPath)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int frames = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype at = line.indexOf(" fps=");
        if (line.contains("stat gap_ms=") && at > 0)
            frames += line.mid(at + 5, line.indexOf(' ', at + 5) - at - 5).toInt();
    }
    return frames;
}

QByteArray logTail(const QString& logPath)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return "(no log)";
    const QByteArray log = f.readAll();
    return log.right(2000);
}

// One run's figures, per viewer.
struct Figures {
    double cpuPercent = 0;  // CPU seconds per wall second, in percent of one core
    double peakMiB = 0;
    double fps = 0;  // frames decoded per second
    double cpuMsPerFrame = 0;
    double simPercentPerStream = 0;  // kv-sim's CPU over the run, per stream
};

Figures medianOf(const std::vector<Figures>& runs)
{
    const auto pick = [&](double Figures::*field) {
        std::vector<double> values;
        for (const Figures& f : runs)
            values.push_back(f.*field);
        return median(values);
    };
    return {pick(&Figures::cpuPercent), pick(&Figures::peakMiB), pick(&Figures::fps), pick(&Figures::cpuMsPerFrame),
            pick(&Figures::simPercentPerStream)};
}

class Bench {
public:
    Bench(kvtest::SimProcess& sim, QString token, QStringList ids, int seconds)
        : m_sim(sim)
        , m_token(std::move(token))
        , m_ids(std::move(ids))
        , m_seconds(seconds)
    {
    }

    // count viewers at once, each on a device of its own; false when one of them failed.
    bool run(int count, Figures& figures)
    {
        const Auth auth{{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}};
        std::vector<ChildRun> runs;
        QStringList logs;
        const std::string bin = qEnvironmentVariable("KV_BIN_DIR").toStdString();
        for (int i = 0; i < count; ++i) {
            const QByteArray sbid = m_ids[i].toUtf8();
            kvtest::SimProcess::post(m_sim.adminBase() + "/websocket/stop", "sbid=" + sbid,
                                     "application/x-www-form-urlencoded", auth);
            logs << m_dir.filePath(QStringLiteral("cast-%1-%2.log").arg(count).arg(i));
            QFile::remove(logs.back());
            runs.push_back({.argv = {bin + "/kv-pc-cast", "--api", m_sim.adminBase().toStdString(), "--sbid",
                                     sbid.toStdString(), "--log-file", logs.back().toStdString()},
                            .extraEnv = {"KV_WEB_TOKEN=" + m_token.toStdString(), "QT_QPA_PLATFORM=offscreen"},
                            .limit = std::chrono::seconds(m_seconds)});
        }
        const double simBefore = processCpuSecondsOf(long(m_sim.processId()));
        const std::vector<ChildUsage> usages = runChildren(runs);
        const double simAfter = processCpuSecondsOf(long(m_sim.processId()));
        double cpu = 0, wall = 0, rss = 0, frames = 0;
        for (int i = 0; i < count; ++i) {
            const ChildUsage& u = usages[std::size_t(i)];
            const int decoded = decodedFrames(logs[i]);
            if (!u.ok || decoded == 0) {
                std::fprintf(stderr, "viewer %d of %d: %s (exit %d), %d frames decoded; the end of its log:\n%s\n",
                             i + 1, count, u.ok ? "ran" : u.error.c_str(), u.exitCode, decoded,
                             logTail(logs[i]).constData());
                return false;
            }
            cpu += u.cpuSeconds;
            wall += u.wallSeconds;
            rss += double(u.peakRssKb) / 1024.0;
            frames += decoded;
        }
        figures.cpuPercent = 100 * cpu / wall;
        figures.peakMiB = rss / count;
        figures.fps = frames / wall;
        figures.cpuMsPerFrame = 1000 * cpu / frames;
        figures.simPercentPerStream = 100 * (simAfter - simBefore) / (wall / count) / count;
        return true;
    }

private:
    kvtest::SimProcess& m_sim;
    const QString m_token;
    const QStringList m_ids;
    const int m_seconds;
    QTemporaryDir m_dir;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = intOption(argc, argv, "--seconds", 10);
    const int rounds = intOption(argc, argv, "--rounds", 3);
    // A fleet of its own seed: tests that end the viewers of their devices find viewers by device id.
    kvtest::SimProcess sim(benchSimOptions(kMaxViewers, kFleetSeed));
    QString token;
    QStringList ids;
    if (!startBenchSim(sim, kMaxViewers, token, ids))
        return 1;
    Bench bench(sim, token, ids, seconds);
    std::array<std::vector<Figures>, kCounts.size()> runs;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < kCounts.size(); ++k) {
            // Every other round runs the counts the other way round, so that drift favours none.
            const std::size_t at = round % 2 ? kCounts.size() - 1 - k : k;
            Figures figures;
            if (!bench.run(kCounts[at], figures))
                return 1;
            runs[at].push_back(figures);
        }
    }

    std::printf("kv-pc-cast on kv-sim's stream at the viewer's default size (750x1334 30 fps), offscreen; %d s per "
                "run, medians of %d rounds in alternating order; figures per viewer\n",
                seconds, rounds);
    std::printf("%-8s %9s %10s %9s %10s %9s %9s %14s\n", "viewers", "cpu %", "peak MiB", "fps", "cpu ms/fr", "cpu/one",
                "mem/one", "kv-sim %/strm");
    const Figures one = medianOf(runs[0]);
    for (std::size_t k = 0; k < kCounts.size(); ++k) {
        const Figures f = medianOf(runs[k]);
        std::printf("%-8d %9.1f %10.1f %9.1f %10.2f %9.2f %9.2f %14.1f\n", kCounts[k], f.cpuPercent, f.peakMiB, f.fps,
                    f.cpuMsPerFrame, f.cpuPercent / one.cpuPercent, f.peakMiB / one.peakMiB, f.simPercentPerStream);
    }
    std::printf("target: CPU and peak memory per viewer at 10 within 1.10x of one viewer's\n");
    return 0;
}
