// bench-latency: kv-sim to presented frame. The viewer's media session and frame queue bring kv-sim's
// live stream in; each access unit is decoded and presented by VideoPipeline into an offscreen
// surface. Per frame: present time minus the capture time kv-sim wrote into the frame (SEI), beside
// the decode-and-present time of the same frame. Median and 99th percentile.
//
//   bench-latency [--seconds S] [--w W --h H] [--fps F]
#include "capture_time.h"
#include "sim_process.h"

#include "cast/session/cast_sessions.h"
#include "cast/video/framequeue.h"
#include "cast/video/videopipeline.h"

#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::int64_t epochMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Notes when each picture reaches the window.
class StampingSurface : public kv::video::VideoSurface {
public:
    bool show(const QImage& picture) override
    {
        last_ = picture;
        shownUs = epochMicros();
        return true;
    }
    std::int64_t shownUs = 0;

private:
    QImage last_;
};

int intOption(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

// A stream of the first device: its media URL and token.
bool startStream(kvtest::SimProcess& sim, kvcast::CastConfig& config)
{
    const QString token = sim.staffToken("bench", "bench-pw");
    const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + token.toUtf8()},
                                                    {"token", token.toUtf8()}};
    const auto list = kvtest::SimProcess::post(sim.adminBase() + "/ops.device.list.json", "page=1&pagesize=1",
                                               "application/x-www-form-urlencoded", auth);
    const QJsonValue data = list.json.value("data");
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value("list").toArray();
    if (rows.isEmpty())
        return false;
    const QByteArray sbid = QByteArray::number(rows.first().toObject().value("devId").toInteger());
    const auto start = kvtest::SimProcess::post(sim.adminBase() + "/websocket/start", "sbid=" + sbid + "&player=h264",
                                                "application/x-www-form-urlencoded", auth);
    const QJsonObject stream = start.json.value("data").toObject();
    config.sbid = sbid.toStdString();
    config.mediaUrl = stream.value("ws").toString().toStdString();
    config.mediaToken = stream.value("token").toString().toStdString();
    return !config.mediaUrl.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = intOption(argc, argv, "--seconds", 10);
    kvcast::CastConfig config;
    config.width = intOption(argc, argv, "--w", 1080);
    config.height = intOption(argc, argv, "--h", 1920);
    config.fps = intOption(argc, argv, "--fps", 30);
    config.bps = 4000000;

    kvtest::SimProcess sim({.staff = {{"bench", "bench-pw"}}, .devices = 1});
    if (!sim.start() || !startStream(sim, config)) {
        std::fprintf(stderr, "kv-sim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }

    std::atomic<bool> running{true};
    kvcast::FrameQueue queue(running);
    kvcast::CastSessions sessions(queue, running, {});
    StampingSurface surface;
    kvcast::VideoPipeline pipeline;
    std::string error;
    if (!pipeline.init(&surface, 332, 594, error)) {
        std::fprintf(stderr, "pipeline: %s\n", error.c_str());
        return 1;
    }
    sessions.start(config);

    // The first second is the encoder's and the socket's start, not the steady state.
    const auto warmUpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const auto end = warmUpEnd + std::chrono::seconds(seconds);
    std::vector<double> latencyMs, decodeMs, addedMs, arrivalMs;
    std::size_t unstamped = 0;
    while (std::chrono::steady_clock::now() < end) {
        kvcast::FrameQueue::Popped popped = queue.popPacket();
        if (!popped.ok)
            continue;
        const auto& bytes = popped.packet.bytes;
        const std::int64_t poppedUs = epochMicros();
        const auto stamp = findCaptureStamp(bytes.data(), bytes.size());
        const std::uint64_t framesBefore = pipeline.framesShown();
        pipeline.decode(bytes.data(), bytes.size(), popped.queued == 0);
        const std::int64_t decodedUs = epochMicros();
        if (pipeline.framesShown() == framesBefore || std::chrono::steady_clock::now() < warmUpEnd)
            continue;
        if (!stamp) {
            ++unstamped;
            continue;
        }
        const double latency = double(surface.shownUs - stamp->captureUs) / 1000.0;
        const double decode = double(decodedUs - poppedUs) / 1000.0;
        latencyMs.push_back(latency);
        decodeMs.push_back(decode);
        addedMs.push_back(latency - decode);
        arrivalMs.push_back(double(poppedUs - stamp->captureUs) / 1000.0);
    }
    running = false;
    queue.wakeAll();
    sessions.stop(false);

    const double interval = 1000.0 / config.fps;
    std::printf("kv-sim %dx%d %d fps, %zu frames presented in %d s (%zu without a capture stamp)\n", config.width,
                config.height, config.fps, latencyMs.size(), seconds, unstamped);
    std::printf("%-44s %10s %10s\n", "ms", "median", "p99");
    const auto row = [&](const char* what, const std::vector<double>& v) {
        std::printf("%-44s %10.2f %10.2f\n", what, percentile(v, 0.5), percentile(v, 0.99));
    };
    row("capture -> presented (end to end)", latencyMs);
    row("capture -> popped from the frame queue", arrivalMs);
    row("decode + present of the same frame", decodeMs);
    row("added above decoding (end to end - decode)", addedMs);
    std::printf("frame interval %.2f ms; added median / interval = %.2f (target at most 1.00)\n", interval,
                percentile(addedMs, 0.5) / interval);
    return latencyMs.empty() ? 1 : 0;
}
