// bench-viewer: CPU time and peak memory of the real kv-pc-cast showing kv-sim's 1080x1920 30 fps
// stream for a fixed time, beside ffplay playing a clip of the same stream in a window of the same
// video size. Both are measured by the kernel (wait4) on the same X display: run it under xvfb-run.
//
//   xvfb-run -a bench-viewer [--seconds S]
#include "child_usage.h"
#include "sim_process.h"

#include "cast/session/cast_sessions.h"
#include "cast/video/framequeue.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kWidth = 1080, kHeight = 1920, kFps = 30;
constexpr std::uint32_t kBps = 4000000;

int intOption(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

struct Session {
    QString token;
    QByteArray sbid;
    QList<QPair<QByteArray, QByteArray>> auth;
};

Session signIn(kvtest::SimProcess& sim)
{
    Session s;
    s.token = sim.staffToken("bench", "bench-pw");
    s.auth = {{"Authorization", "Bearer " + s.token.toUtf8()}, {"token", s.token.toUtf8()}};
    const auto list = kvtest::SimProcess::post(sim.adminBase() + "/ops.device.list.json", "page=1&pagesize=1",
                                               "application/x-www-form-urlencoded", s.auth);
    const QJsonValue data = list.json.value("data");
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value("list").toArray();
    if (!rows.isEmpty())
        s.sbid = QByteArray::number(rows.first().toObject().value("devId").toInteger());
    return s;
}

// The device's stream as the viewer asks for it, its access units written one after another: an
// Annex B file that ffplay reads as raw H.264.
bool recordClip(kvtest::SimProcess& sim, const Session& s, const QString& path, int seconds)
{
    const auto post = [&](const char* route, const QByteArray& form) {
        return kvtest::SimProcess::post(sim.adminBase() + route, form, "application/x-www-form-urlencoded", s.auth);
    };
    post("/websocket/stop", "sbid=" + s.sbid);
    const QJsonObject stream =
        post("/websocket/start", "sbid=" + s.sbid + "&player=h264").json.value("data").toObject();
    kvcast::CastConfig config;
    config.mediaUrl = stream.value("ws").toString().toStdString();
    config.mediaToken = stream.value("token").toString().toStdString();
    config.width = kWidth;
    config.height = kHeight;
    config.fps = kFps;
    config.bps = kBps;
    std::atomic<bool> running{true};
    kvcast::FrameQueue queue(running, {.maxBytes = 512u << 20, .maxPackets = 100000});
    kvcast::CastSessions sessions(queue, running, {});
    sessions.start(config);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    sessions.stop(false);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    std::size_t units = 0;
    for (auto p = queue.popPacket(std::chrono::milliseconds(0)); p.ok;
         p = queue.popPacket(std::chrono::milliseconds(0)), ++units)
        out.write(reinterpret_cast<const char*>(p.packet.bytes.data()), qint64(p.packet.bytes.size()));
    post("/websocket/stop", "sbid=" + s.sbid);
    return units > 0;
}

// The last decoded-frames-per-second figure of the viewer's log.
int lastFps(const QString& logPath)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    int fps = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const qsizetype at = line.indexOf(" fps=");
        if (line.contains("stat gap_ms=") && at > 0)
            fps = line.mid(at + 5, line.indexOf(' ', at + 5) - at - 5).toInt();
    }
    return fps;
}

void printRow(const char* what, const ChildUsage& u, const ChildUsage& peer)
{
    std::printf("%-30s %8.2f %8.2f %9.1f %10.1f %9.2f %9.2f\n", what, u.wallSeconds, u.cpuSeconds,
                100 * u.cpuSeconds / u.wallSeconds, u.peakRssKb / 1024.0,
                (u.cpuSeconds / u.wallSeconds) / (peer.cpuSeconds / peer.wallSeconds),
                double(u.peakRssKb) / double(peer.peakRssKb));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = intOption(argc, argv, "--seconds", 10);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench-viewer needs an X display: run it under xvfb-run -a\n");
        return 2;
    }
    kvtest::SimProcess sim({.staff = {{"bench", "bench-pw"}}, .devices = 1});
    if (!sim.start()) {
        std::fprintf(stderr, "kv-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    const Session s = signIn(sim);
    QTemporaryDir dir;
    const QString clip = dir.filePath("stream.h264");
    if (s.sbid.isEmpty() || !recordClip(sim, s, clip, seconds)) {
        std::fprintf(stderr, "could not record kv-sim's stream\n");
        return 1;
    }

    const QString logPath = dir.filePath("cast.log");
    const std::string bin = qEnvironmentVariable("KV_BIN_DIR").toStdString();
    const ChildUsage viewer =
        runChild({.argv = {bin + "/kv-pc-cast", "--api", sim.adminBase().toStdString(), "--sbid", s.sbid.toStdString(),
                           "--w", std::to_string(kWidth), "--h", std::to_string(kHeight), "--fps", std::to_string(kFps),
                           "--bps", std::to_string(kBps), "--log-file", logPath.toStdString()},
                  .extraEnv = {"KV_WEB_TOKEN=" + s.token.toStdString(), "QT_QPA_PLATFORM=xcb"},
                  .limit = std::chrono::seconds(seconds)});
    // The viewer's video area is 332 x 594; ffplay gets a window of that size.
    const ChildUsage ffplay =
        runChild({.argv = {"ffplay", "-loglevel", "error", "-autoexit", "-an", "-f", "h264", "-framerate",
                           std::to_string(kFps), "-x", "332", "-y", "594", clip.toStdString()},
                  .extraEnv = {"SDL_AUDIODRIVER=dummy"}});
    if (!viewer.ok || !ffplay.ok || ffplay.exitCode != 0) {
        std::fprintf(stderr, "viewer: %s, ffplay: %s (exit %d)\n", viewer.error.c_str(), ffplay.error.c_str(),
                     ffplay.exitCode);
        return 1;
    }
    std::printf("%dx%d %d fps stream from kv-sim, %d s; viewer's last decode rate %d fps\n", kWidth, kHeight, kFps,
                seconds, lastFps(logPath));
    std::printf("%-30s %8s %8s %9s %10s %9s %9s\n", "program", "wall s", "cpu s", "cpu %", "peak MiB", "cpu/peer",
                "mem/peer");
    printRow("ffplay (clip of the stream)", ffplay, ffplay);
    printRow("kv-pc-cast (live stream)", viewer, ffplay);
    // What software decoding alone costs here: the floor under any player without a hardware decoder.
    const ChildUsage decodeOnly =
        runChild({.argv = {"ffmpeg", "-loglevel", "error", "-threads", "1", "-f", "h264", "-framerate",
                           std::to_string(kFps), "-i", clip.toStdString(), "-f", "null", "-"}});
    if (decodeOnly.ok && decodeOnly.exitCode == 0) {
        const double perSecond = decodeOnly.cpuSeconds / seconds;
        std::printf("%-30s %8s %8.2f %9.1f %10.1f %9.2f %9s\n", "ffmpeg -threads 1 decode only", "-",
                    decodeOnly.cpuSeconds, 100 * perSecond, decodeOnly.peakRssKb / 1024.0,
                    perSecond / (ffplay.cpuSeconds / ffplay.wallSeconds), "-");
        std::printf("(decode only: cpu %% per second of stream)\n");
    }
    std::printf("target: at most 0.25 of ffplay's CPU and 0.50 of its peak memory\n");
    return 0;
}
