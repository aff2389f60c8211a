// bench-viewer: CPU time and peak memory of the real kv-pc-cast showing kv-sim's 1080x1920 30 fps
// stream, beside the floor under any software player (the same stream's decode alone, in this
// process, no start-up) and beside mpv (--vo=x11 --hwdec=no, the player a user would pick) playing a
// clip of the same stream in a window of the same video size. Start-up (process start to the first
// frame shown) and steady playing are measured apart, as the program's own first-frame line shows
// them; medians of repeats that alternate the order. ffplay's whole run is kept as the old peer. All
// on the same X display: run it under xvfb-run.
//
//   xvfb-run -a bench-viewer [--seconds S] [--reps N]
#include "access_units.h"
#include "bare_decode.h"
#include "child_usage.h"
#include "child_watch.h"
#include "int_option.h"
#include "median.h"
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
#include <functional>
#include <thread>

namespace {

constexpr int kWidth = 1080, kHeight = 1920, kFps = 30;
constexpr std::uint32_t kBps = 4000000;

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
// Annex B file that mpv and ffplay read as raw H.264.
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

// One program's figures over the repeats.
struct Player {
    const char* what;
    std::function<WatchUsage()> run;
    std::vector<double> startupCpu{}, steadyCpu{}, peakMib{};

    bool measure()
    {
        const WatchUsage u = run();
        if (!u.error.empty()) {
            std::fprintf(stderr, "%s: %s\n", what, u.error.c_str());
            return false;
        }
        startupCpu.push_back(u.startupCpuSeconds);
        steadyCpu.push_back(u.steadyCpuPerSecond());
        peakMib.push_back(double(u.total.peakRssKb) / 1024.0);
        return true;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = intOption(argc, argv, "--seconds", 10);
    const int reps = intOption(argc, argv, "--reps", 3);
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
    if (s.sbid.isEmpty() || !recordClip(sim, s, clip, seconds + 2)) {
        std::fprintf(stderr, "could not record kv-sim's stream\n");
        return 1;
    }

    const std::vector<AccessUnit> units = readAccessUnits(clip.toStdString());
    const QString logPath = dir.filePath("cast.log");
    const std::string bin = qEnvironmentVariable("KV_BIN_DIR").toStdString();
    const auto steady = std::chrono::seconds(seconds);
    // The default window's video child is 333 x 594; the other players get a window of that size.
    Player viewer{"kv-pc-cast", [&] {
                      return watchChild(
                          {.run = {.argv = {bin + "/kv-pc-cast", "--api", sim.adminBase().toStdString(), "--sbid",
                                            s.sbid.toStdString(), "--w", std::to_string(kWidth), "--h",
                                            std::to_string(kHeight), "--fps", std::to_string(kFps), "--bps",
                                            std::to_string(kBps), "--log-file", logPath.toStdString()},
                                   .extraEnv = {"KV_WEB_TOKEN=" + s.token.toStdString(), "QT_QPA_PLATFORM=xcb"}},
                           .firstFrameText = "FIRST_FRAME",
                           .steady = steady});
                  }};
    // mpv says when its first frame is on the screen at the verbose level of its player core only.
    Player mpv{"mpv --vo=x11 --hwdec=no", [&] {
                   return watchChild(
                       {.run = {.argv = {"mpv", "--vo=x11", "--hwdec=no", "--geometry=333x594", "--no-audio", "--quiet",
                                         "--msg-level=cplayer=v", "--demuxer-lavf-format=h264",
                                         "--demuxer-lavf-o=framerate=" + std::to_string(kFps), clip.toStdString()}},
                        .firstFrameText = "first video frame after restart shown",
                        .steady = steady});
               }};
    std::vector<double> floorCpu;
    const double streamSeconds = double(units.size()) / kFps;
    for (int rep = 0; rep < reps; ++rep) {
        Player& first = rep % 2 ? mpv : viewer;
        Player& second = rep % 2 ? viewer : mpv;
        if (!first.measure() || !second.measure())
            return 1;
        floorCpu.push_back(bareDecode(units).cpuSeconds / streamSeconds);
    }
    // The old peer: ffplay draws through software OpenGL here, which inflates its figure.
    const ChildUsage ffplay = runChild(
        {.argv = {"ffplay", "-loglevel", "error", "-autoexit", "-an", "-f", "h264", "-framerate", std::to_string(kFps),
                  "-x", "333", "-y", "594", "-t", std::to_string(seconds), clip.toStdString()},
         .extraEnv = {"SDL_AUDIODRIVER=dummy"}});
    if (!ffplay.ok || ffplay.exitCode != 0) {
        std::fprintf(stderr, "ffplay: %s (exit %d)\n", ffplay.error.c_str(), ffplay.exitCode);
        return 1;
    }

    std::printf("%dx%d %d fps stream from kv-sim; %d s of steady playing after the first frame; viewer's last "
                "decode rate %d fps\n",
                kWidth, kHeight, kFps, seconds, lastFps(logPath));
    std::printf("median of %d interleaved repeats; CPU time (user + system) of all threads\n", reps);
    std::printf("%-32s %11s %12s %9s %10s %9s %9s %9s\n", "program", "start cpu s", "steady cpu/s", "/floor", "/mpv",
                "peak MiB", "mem/mpv", "start/mpv");
    const double floor = median(floorCpu);
    const double mpvSteady = median(mpv.steadyCpu), mpvStart = median(mpv.startupCpu), mpvMib = median(mpv.peakMib);
    std::printf("%-32s %11s %12.3f %9.2f %10.2f %9s %9s %9s\n", "decode floor (in-process, bare)", "-", floor, 1.0,
                floor / mpvSteady, "-", "-", "-");
    for (const Player* p : {&viewer, &mpv}) {
        const double start = median(p->startupCpu), steadyCpu = median(p->steadyCpu), mib = median(p->peakMib);
        std::printf("%-32s %11.3f %12.3f %9.2f %10.2f %9.1f %9.2f %9.2f\n", p->what, start, steadyCpu,
                    steadyCpu / floor, steadyCpu / mpvSteady, mib, mib / mpvMib, start / mpvStart);
    }
    const double ffplayCpu = ffplay.cpuSeconds / ffplay.wallSeconds;
    std::printf("%-32s %11s %12.3f %9.2f %10.2f %9.1f %9.2f %9s\n", "ffplay (whole run, once)", "-", ffplayCpu,
                ffplayCpu / floor, ffplayCpu / mpvSteady, ffplay.peakRssKb / 1024.0, ffplay.peakRssKb / 1024.0 / mpvMib,
                "-");
    std::printf("(start cpu: process start to first frame shown; steady: CPU per second of playing after it)\n");
    std::printf("targets for kv-pc-cast: steady at most 1.5x the floor and 0.35x mpv's; peak memory at most 0.5x "
                "mpv's; start-up at most 0.5x mpv's\n");
    return 0;
}
