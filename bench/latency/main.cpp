// bench-latency: kv-sim to presented frame, hop by hop. The viewer's media session and frame queue
// bring kv-sim's live stream in; each access unit is decoded and presented by VideoPipeline into an
// offscreen surface. kv-sim writes the times of its stages into each frame (SEI: captured, painted,
// converted to YUV, encoded, sent); the frame queue notes when each message went in, the surface when
// the picture was handed to it. Beside the viewer's own part (in the queue -> handed to the window),
// the peer: the same access units decoded alone in-process by a bare libavcodec decoder. The two take
// turns going first after a message arrives, frame by frame, and each is counted only on the frames it
// went first. Medians and 99th percentiles. Then kv-sim's colour conversion (libyuv) alone on its
// painted screens, beside libswscale's.
//
//   bench-latency [--seconds S] [--w W --h H] [--fps F]
#include "h264_probe.h"
#include "int_option.h"
#include "sim_conversion.h"
#include "sim_process.h"

#include "cast/session/cast_sessions.h"
#include "cast/video/clock.h"
#include "cast/video/framequeue.h"
#include "cast/video/videopipeline.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The viewer's clock (monotonic) to kv-sim's (the Unix epoch), both in microseconds.
std::int64_t epochOffsetUs()
{
    using namespace std::chrono;
    const std::int64_t epoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return epoch - kvcast::nowMicros();
}

// Notes when each picture reaches the window.
class StampingSurface : public kv::video::VideoSurface {
public:
    bool show(const QImage& picture) override
    {
        shownUs = kvcast::nowMicros();
        last_ = picture;
        return true;
    }
    std::int64_t shownUs = 0;

private:
    QImage last_;
};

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

// Milliseconds of each hop, one entry per counted frame.
struct Hops {
    std::vector<double> paint, convert, encode, toSocket, simTotal, transport, queueWait, decodePresent, viewerOwn,
        endToEnd, decodeAlone;
};

void printRow(const char* what, const std::vector<double>& v)
{
    std::printf("%-58s %8.2f %8.2f\n", what, percentile(v, 0.5), percentile(v, 0.99));
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);  // kv-sim's painter draws text
    const int seconds = intOption(argc, argv, "--seconds", 20);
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
    kvtest::H264Probe bareDecoder;
    std::string error;
    if (!pipeline.init(&surface, 332, 594, error)) {
        std::fprintf(stderr, "pipeline: %s\n", error.c_str());
        return 1;
    }
    sessions.start(config);
    const std::int64_t toEpoch = epochOffsetUs();

    // The first second is the encoder's and the socket's start, not the steady state.
    const auto warmUpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const auto end = warmUpEnd + std::chrono::seconds(seconds);
    Hops hops;
    std::size_t unstamped = 0, presented = 0;
    bool viewerFirst = true;
    const auto ms = [](std::int64_t fromUs, std::int64_t toUs) { return double(toUs - fromUs) / 1000.0; };
    while (std::chrono::steady_clock::now() < end) {
        kvcast::FrameQueue::Popped popped = queue.popPacket();
        if (!popped.ok)
            continue;
        const std::int64_t poppedUs = kvcast::nowMicros();
        const auto& bytes = popped.packet.bytes;
        const QByteArray unit =
            QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        const auto decodeAlone = [&] {
            const std::int64_t from = kvcast::nowMicros();
            bareDecoder.decode(unit);
            return ms(from, kvcast::nowMicros());
        };
        const bool counted = std::chrono::steady_clock::now() >= warmUpEnd;
        const bool first = viewerFirst;
        viewerFirst = !viewerFirst;
        const double bareMs = first ? 0.0 : decodeAlone();
        const std::uint64_t framesBefore = pipeline.framesShown();
        pipeline.decode(bytes.data(), bytes.size(), popped.queued == 0);
        const bool shown = pipeline.framesShown() != framesBefore;
        if (first)
            decodeAlone();
        if (!counted || !shown)
            continue;
        ++presented;
        if (!first) {
            hops.decodeAlone.push_back(bareMs);
            continue;
        }
        const auto stamp = kvtest::captureStamp(unit);
        if (!stamp) {
            ++unstamped;
            continue;
        }
        const std::int64_t queuedUs = popped.packet.queuedUs + toEpoch;
        const std::int64_t shownUs = surface.shownUs + toEpoch;
        hops.paint.push_back(ms(stamp->captureUs, stamp->paintedUs));
        hops.convert.push_back(ms(stamp->paintedUs, stamp->convertedUs));
        hops.encode.push_back(ms(stamp->convertedUs, stamp->encodedUs));
        hops.toSocket.push_back(ms(stamp->encodedUs, stamp->sentUs));
        hops.simTotal.push_back(ms(stamp->captureUs, stamp->sentUs));
        hops.transport.push_back(ms(stamp->sentUs, queuedUs));
        hops.queueWait.push_back(ms(popped.packet.queuedUs, poppedUs));
        hops.decodePresent.push_back(ms(poppedUs, surface.shownUs));
        hops.viewerOwn.push_back(ms(popped.packet.queuedUs, surface.shownUs));
        hops.endToEnd.push_back(ms(stamp->captureUs, shownUs));
    }
    running = false;
    queue.wakeAll();
    sessions.stop(false);

    std::printf("kv-sim %dx%d %d fps, %zu frames presented in %d s: %zu timed on the viewer's turn (%zu without "
                "stage times), %zu on the bare decoder's\n",
                config.width, config.height, config.fps, presented, seconds, hops.viewerOwn.size(), unstamped,
                hops.decodeAlone.size());
    std::printf("%-58s %8s %8s\n", "ms", "median", "p99");
    printRow("kv-sim: paint the screen", hops.paint);
    printRow("kv-sim: BGRA -> YUV 4:2:0", hops.convert);
    printRow("kv-sim: encode", hops.encode);
    printRow("kv-sim: encoded -> sent on the socket", hops.toSocket);
    printRow("kv-sim: capture -> sent (its whole share)", hops.simTotal);
    printRow("transport: sent -> in the viewer's frame queue", hops.transport);
    printRow("viewer: queue wait (in the queue -> popped)", hops.queueWait);
    printRow("viewer: decode + present (popped -> handed to the window)", hops.decodePresent);
    printRow("viewer's own latency (in the queue -> handed to the window)", hops.viewerOwn);
    printRow("peer: decode alone (same units, bare libavcodec)", hops.decodeAlone);
    printRow("end to end (capture -> handed to the window)", hops.endToEnd);
    const double ownMedian = percentile(hops.viewerOwn, 0.5);
    const double decodeMedian = percentile(hops.decodeAlone, 0.5);
    std::printf("viewer's own - decode alone at the median: %.2f ms (target at most 0.50)\n", ownMedian - decodeMedian);
    std::printf("viewer's own p99 / median: %.2f (target at most 1.50)\n",
                ownMedian > 0 ? percentile(hops.viewerOwn, 0.99) / ownMedian : 0.0);

    const SimConversion conversion = timeSimConversion(QSize(config.width, config.height), 7);
    std::printf("\nkv-sim's BGRA -> YUV 4:2:0 alone on %d painted %dx%d screens, median of 7 interleaved repeats\n",
                conversion.frames, config.width, config.height);
    std::printf("%-58s %8.2f ms/frame\n", "kv-sim's conversion (libyuv ARGBToI420)", conversion.simMs);
    std::printf("%-58s %8.2f ms/frame (%.2fx)\n", "libswscale BGRA -> YUV420P", conversion.swscaleMs,
                conversion.swscaleMs / conversion.simMs);
    return hops.viewerOwn.empty() || hops.decodeAlone.empty() ? 1 : 0;
}
