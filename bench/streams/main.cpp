// bench-sim-streams: kv-sim's resident memory while streams come and go. Each round starts a stream
// on each of 10 devices at once, as viewers do (a control and a media socket with the media token,
// the stream asked for at the viewer's default size), and ends each one another way: kv-sim drops
// the media socket (a media fault), stalls it, another client takes the device over with a newer
// stream, or the client closes. After each round, once kv-sim holds no media socket any more, its
// resident memory is read; the figures are set against its memory after the warm-up rounds.
//
//   bench-sim-streams [--warmup W] [--rounds R] [--frames F]
#include "bench_sim.h"
#include "child_usage.h"
#include "int_option.h"
#include "sim_process.h"
#include "ws_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using kvtest::SimProcess;
using kvtest::WsProbe;

namespace {

constexpr int kStreams = 10;
constexpr quint64 kFleetSeed = 1021;
constexpr double kTargetGrowthMB = 10;
// Applies to each unit separately, not to a whole stream: 15 units may take up to 150 s before a
// stream counts as failed.
constexpr auto kUnitWait = std::chrono::seconds(10);

// Drop and Stall are media faults set in kv-sim before the stream starts; Takeover and Close are
// brought about from the client's side.
enum class Ending { Drop, Stall, Takeover, Close };
constexpr Ending kEndings[] = {Ending::Drop, Ending::Stall, Ending::Takeover, Ending::Close};

// Takes the number from the VmRSS line of Linux's /proc status: "VmRSS:   123456 kB" loses its
// first six characters and its padding, and the part before the next space gives 123456. Returns
// -1 if the file can't be opened or has no such line.
long residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The kernel's kB is 1024 bytes while the MB printed here is a million bytes, so 100000 kB becomes
// 102.4 MB.
double megabytes(long kb)
{
    return double(kb) * 1024 / 1e6;
}

QByteArray connectMessage(const QString& token)
{
    return R"({"action":"websocket/connect","body":{"token":")" + token.toUtf8() + R"("}})";
}

// The viewer's stream request at its default size.
const QByteArray kStreamRequest =
    R"({"action":"screen/stream","body":{"w":750,"h":1334,"bps":1800000,"fps":30,"gop":100000}})";

// Runs the streams of a round on one thread per device and gathers the outcome in m_failure. A
// failure is never cleared, so once a round has failed each later run() returns false too.
class Rounds {
public:
    Rounds(SimProcess& sim, QString token, QStringList ids, int frames)
        : m_sim(sim)
        , m_token(std::move(token))
        , m_ids(std::move(ids))
        , m_frames(frames)
    {
    }

    // One stream per device at once, device i ended by the ending round + i picks; false with the
    // first failure printed.
    bool run(int round)
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < kStreams; ++i) {
            // With ten devices, round 0 has three drops, three stalls, two takeovers and two
            // closes. The shift by round gives each device all four endings over four consecutive
            // rounds.
            const Ending ending = kEndings[(round + i) % std::size(kEndings)];
            // i and ending are copied because they change or vanish with the loop's next step,
            // while the thread may still be running.
            threads.emplace_back([this, i, ending] {
                QString error;
                if (!stream(m_ids[i], ending, error))
                    fail(m_ids[i], error);
            });
        }
        // Joining first lets the next line read m_failure without the lock. After a failed stream
        // the wait for the sockets is skipped.
        for (std::thread& t : threads)
            t.join();
        return m_failure.isEmpty() && socketsGone();
    }

    QString failure() const { return m_failure; }

private:
    // Called from the stream threads, hence the lock. Only the first failure is kept; later ones
    // are often just its consequences.
    void fail(const QString& sbid, const QString& error)
    {
        std::lock_guard lock(m_mutex);
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("device %1: %2").arg(sbid, error);
    }

    // Connected and authenticated with the stream's media token.
    static bool open(WsProbe& ws, const QJsonObject& stream, QString& error)
    {
        std::string why;
        if (!ws.connect(stream.value("ws").toString(), why)
            || !ws.sendText(connectMessage(stream.value("token").toString()))) {
            error = QStringLiteral("connect: %1").arg(QString::fromStdString(why));
            return false;
        }
        // An answer without a numeric code reads as -1 and so counts as a refusal, like no answer
        // at all.
        const auto answer = ws.nextText();
        if (!answer || QJsonDocument::fromJson(answer->bytes).object().value("code").toInt(-1) != 0) {
            error = QStringLiteral("authentication refused");
            return false;
        }
        return true;
    }

    bool receiveUnits(WsProbe& media, int count, QString& error)
    {
        for (int n = 0; n < count; ++n) {
            if (!media.nextBinary(kUnitWait)) {
                error = QStringLiteral("unit %1 of %2 did not come").arg(n + 1).arg(count);
                return false;
            }
        }
        return true;
    }

    // Asks kv-sim to apply the fault named by key after m_frames, the same count stream() waits to
    // receive. True only if the reply carries code 0.
    bool addFault(const QString& sbid, const char* key)
    {
        const QJsonObject fault{{"sbid", sbid}, {key, m_frames}};
        return SimProcess::post(QStringLiteral("http://127.0.0.1:%1/__sim/media_fault").arg(m_sim.adminPort()),
                                QJsonDocument(fault).toJson(), "application/json")
                   .json.value("code")
                   .toInt(-1)
            == 0;
    }

    bool stream(const QString& sbid, Ending ending, QString& error)
    {
        // The fault has to be in place before the stream is requested, or the stream could run
        // past the point where it should strike.
        if ((ending == Ending::Drop && !addFault(sbid, "dropAfter"))
            || (ending == Ending::Stall && !addFault(sbid, "stallAfter"))) {
            error = QStringLiteral("media fault refused");
            return false;
        }
        const QJsonObject started = m_sim.freshStream(m_token, sbid);
        // Both sockets use the same address and token, control first. The stream request goes out
        // on media alone, and the units are read there.
        WsProbe control, media;
        if (!open(control, started, error) || !open(media, started, error) || !media.sendText(kStreamRequest)
            || !receiveUnits(media, m_frames, error))
            return false;
        switch (ending) {
        case Ending::Drop:
            if (!media.waitEnded()) {
                error = QStringLiteral("the media socket was not dropped");
                return false;
            }
            break;
        // Nothing to wait for: a stalled socket isn't expected to end by itself, so in both cases
        // the client's close below ends the stream.
        case Ending::Stall:
        case Ending::Close:
            break;
        case Ending::Takeover: {
            // A newer stream of the device: its first socket closes the older ones.
            const QJsonObject newer = m_sim.freshStream(m_token, sbid);
            WsProbe taker;
            // One unit is enough to show that the newer stream is live before the older sockets
            // are checked.
            if (!open(taker, newer, error) || !taker.sendText(kStreamRequest) || !receiveUnits(taker, 1, error))
                return false;
            if (!media.waitEnded() || !control.waitEnded()) {
                error = QStringLiteral("the older sockets stayed open after the takeover");
                return false;
            }
            break;
        }
        }
        // Reached by every ending that succeeded, including those whose sockets kv-sim has already
        // ended. The reply to the stop request is not looked at.
        media.close();
        control.close();
        SimProcess::post(m_sim.adminBase() + "/websocket/stop", "sbid=" + sbid.toUtf8(),
                         "application/x-www-form-urlencoded",
                         {{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}});
        return true;
    }

    // kv-sim has let go of every media socket of the round.
    bool socketsGone()
    {
        QElapsedTimer waited;
        waited.start();
        // Polled every 20 ms, because kv-sim may let go of a socket a little after the client has
        // closed it. Memory read earlier would still include those streams. This runs after the
        // joins, so m_failure is set without the lock.
        while (!m_sim.inspect(QStringLiteral("media")).isEmpty()) {
            if (waited.elapsed() > 10000) {
                m_failure = QStringLiteral("kv-sim still holds media sockets 10 s after the round");
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    SimProcess& m_sim;
    const QString m_token;
    // Needs at least kStreams entries, since run() indexes it by stream number.
    const QStringList m_ids;
    const int m_frames;
    // Guards m_failure while the stream threads run; the other members are not reassigned after
    // construction.
    std::mutex m_mutex;
    QString m_failure;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int warmup = intOption(argc, argv, "--warmup", 2, 0);
    const int rounds = intOption(argc, argv, "--rounds", 20);
    const int frames = intOption(argc, argv, "--frames", 15, 2);
    SimProcess sim(benchSimOptions(kStreams, kFleetSeed));
    QString token;
    QStringList ids;
    if (!startBenchSim(sim, kStreams, token, ids))
        return 1;
    const long idleKb = residentKb(sim.processId());
    Rounds streams(sim, token, ids, frames);
    for (int round = 0; round < warmup; ++round) {
        if (!streams.run(round)) {
            std::fprintf(stderr, "warm-up round %d: %s\n", round + 1, qPrintable(streams.failure()));
            return 1;
        }
    }
    // Growth is counted from here rather than from idle, so memory that the first streams leave
    // allocated for good doesn't count as growth. With no warm-up rounds this is simply a second
    // idle reading.
    const long baseKb = residentKb(sim.processId());
    std::printf("kv-sim's resident memory, rounds of %d streams started at once (750x1334 30 fps, %d units each), "
                "ended by a drop, a stall, a takeover or the client's close\n",
                kStreams, frames);
    std::printf("idle %.1f MB, after %d warm-up rounds %.1f MB\n", megabytes(idleKb), warmup, megabytes(baseKb));
    std::printf("%-6s %10s %16s %12s\n", "round", "rss MB", "vs warm-up MB", "kv-sim cpu s");
    long lastKb = baseKb;
    long peakKb = baseKb;
    for (int round = 0; round < rounds; ++round) {
        const double cpuBefore = processCpuSecondsOf(long(sim.processId()));
        // Carries the round number on from the warm-up so the rotation of endings continues: after
        // two warm-up rounds, device 0 starts with a takeover.
        if (!streams.run(warmup + round)) {
            std::fprintf(stderr, "round %d: %s\n", round + 1, qPrintable(streams.failure()));
            return 1;
        }
        lastKb = residentKb(sim.processId());
        peakKb = std::max(peakKb, lastKb);
        // The CPU figure covers the whole round, including the wait for kv-sim to release its
        // sockets.
        std::printf("%-6d %10.1f %+16.1f %12.2f\n", round + 1, megabytes(lastKb), megabytes(lastKb - baseKb),
                    processCpuSecondsOf(long(sim.processId())) - cpuBefore);
        std::fflush(stdout);
    }
    // Taken from the last round, not the peak, so memory that was given back doesn't count, and
    // the figure can be negative. 5 MB over 20 rounds prints as 0.25 MB per round.
    const double growth = megabytes(lastKb - baseKb);
    std::printf("growth over the %d rounds %+.1f MB (peak %+.1f MB), %.2f MB per round\n", rounds, growth,
                megabytes(peakKb - baseKb), growth / rounds);
    // Fewer than 20 rounds get no verdict. The verdict is only printed: a missed target still
    // exits with 0, and just a failed start or round returns 1.
    std::printf("target: growth over 20 rounds at most %.0f MB: %s\n", kTargetGrowthMB,
                rounds < 20                     ? "(a brief run)"
                    : growth <= kTargetGrowthMB ? "met"
                                                : "NOT met");
    return 0;
}
