// bench-decode: the viewer's decode-and-present path (VideoPipeline and its presenter into an
// offscreen surface of the window's size) on a 1080x1920 libx264 clip, against the same libavcodec
// send/receive loop on the same access units in this process (the main peer), and against
// `ffmpeg -threads 1 -f null` on the clip with its start-up (a run that stops after one frame)
// subtracted. Then the present alone on decoded frames at the window's size: the viewer's own pass
// against libyuv's scale and convert. CPU time; medians of interleaved repeats after one warm-up
// round, the order of the paths turning by one each repeat.
//
//   bench-decode [--seconds S] [--reps N]
#include "access_units.h"
#include "bare_decode.h"
#include "child_usage.h"
#include "clip_maker.h"
#include "int_option.h"
#include "libyuv_present.h"
#include "median.h"

#include "cast/video/videopipeline.h"
#include "platform/video/frameconverter.h"

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Where the pictures go: kept as a window keeps its last one, never drawn. Its display size is the
// window's, as the video child reports it, so the presenter scales to it in its one pass.
class OffscreenSurface : public kv::video::VideoSurface {
public:
    explicit OffscreenSurface(QSize size)
        : m_size(size)
    {
    }
    bool show(const QImage& picture) override
    {
        m_last = picture;
        return true;
    }
    QSize displaySize() const override { return m_size; }

private:
    const QSize m_size;
    QImage m_last;
};

double viewerPathCpu(const std::vector<AccessUnit>& units, QSize window)
{
    OffscreenSurface surface(window);
    kvcast::VideoPipeline pipeline;
    std::string error;
    if (!pipeline.init(&surface, window.width(), window.height(), error)) {
        std::fprintf(stderr, "pipeline: %s\n", error.c_str());
        std::exit(1);
    }
    const double before = processCpuSeconds();
    for (const AccessUnit& unit : units)
        pipeline.decode(unit.data(), unit.size());
    const double cpu = processCpuSeconds() - before;
    if (pipeline.framesShown() != units.size()) {
        std::fprintf(stderr, "pipeline showed %llu of %zu frames\n",
                     static_cast<unsigned long long>(pipeline.framesShown()), units.size());
        std::exit(1);
    }
    return cpu;
}

double ffmpegCpu(const std::string& clip, bool oneFrame)
{
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-i", clip};
    if (oneFrame)
        argv.insert(argv.end(), {"-frames:v", "1"});
    argv.insert(argv.end(), {"-f", "null", "-"});
    const ChildUsage peer = runChild({.argv = argv});
    if (!peer.ok || peer.exitCode != 0) {
        std::fprintf(stderr, "ffmpeg: %s\n", peer.ok ? "failed" : peer.error.c_str());
        std::exit(1);
    }
    return peer.cpuSeconds;
}

struct Path {
    const char* what;
    std::function<double()> cpuSeconds;  // for the whole clip
    std::vector<double> repeats{};
};

// Warm-up, then reps rounds in turning order.
void runInterleaved(std::vector<Path>& paths, int reps)
{
    for (Path& path : paths)
        path.cpuSeconds();  // warm-up: libraries paged in, caches and allocator settled
    for (int rep = 0; rep < reps; ++rep)
        for (std::size_t k = 0; k < paths.size(); ++k) {
            Path& path = paths[(k + std::size_t(rep)) % paths.size()];
            path.repeats.push_back(path.cpuSeconds());
        }
}

// Converts every kept frame once into one picture of the window's size; CPU seconds.
template <typename Convert>
double presentCpu(const std::vector<DecodedFrame>& frames, QSize window, Convert&& convert)
{
    QImage picture(window, QImage::Format_RGB32);
    const double before = processCpuSeconds();
    for (const DecodedFrame& frame : frames)
        if (!convert(*frame, picture.bits(), int(picture.bytesPerLine()), window)) {
            std::fprintf(stderr, "present failed\n");
            std::exit(1);
        }
    return processCpuSeconds() - before;
}

}  // namespace

int main(int argc, char** argv)
{
    const ClipSpec spec{.seconds = intOption(argc, argv, "--seconds", 10)};
    const int reps = intOption(argc, argv, "--reps", 5);
    QTemporaryDir dir;
    const std::string clip = dir.filePath("clip.h264").toStdString();
    std::string error;
    if (!makeClip(clip, spec, error)) {
        std::fprintf(stderr, "clip: %s\n", error.c_str());
        return 1;
    }
    const std::vector<AccessUnit> units = readAccessUnits(clip);
    if (units.size() < 2) {
        std::fprintf(stderr, "clip: too few access units\n");
        return 1;
    }
    std::printf("clip: %dx%d, %d fps, %d s, %zu access units (libx264 zero latency, no B-frames)\n", spec.width,
                spec.height, spec.fps, spec.seconds, units.size());

    const double frames = double(units.size());
    // The default window's video child is 333 x 594; the other window shows the stream 1:1.
    std::vector<Path> paths = {
        {"libavcodec send/receive, in-process",
         [&] {
             const BareDecode bare = bareDecode(units);
             if (bare.frames != units.size()) {
                 std::fprintf(stderr, "bare decode gave %llu of %zu frames\n",
                              static_cast<unsigned long long>(bare.frames), units.size());
                 std::exit(1);
             }
             return bare.cpuSeconds;
         }},
        // Its start-up and probing are what a one-frame run costs; the rest decodes frames - 1.
        {"ffmpeg -threads 1, start-up subtracted",
         [&] { return (ffmpegCpu(clip, false) - ffmpegCpu(clip, true)) * frames / (frames - 1); }},
        {"viewer, window 333x594", [&] { return viewerPathCpu(units, QSize(333, 594)); }},
        {"viewer, window 1080x1920", [&] { return viewerPathCpu(units, QSize(1080, 1920)); }},
    };
    runInterleaved(paths, reps);

    std::printf("median of %d interleaved repeats; CPU time (user + system)\n", reps);
    std::printf("%-40s %8s %8s %10s %8s %8s\n", "path", "cpu s", "frames", "ms/frame", "spread", "ratio");
    const double bare = median(paths.front().repeats);
    for (const Path& path : paths) {
        const double cpu = median(path.repeats);
        const auto [low, high] = std::minmax_element(path.repeats.begin(), path.repeats.end());
        std::printf("%-40s %8.3f %8zu %10.3f %7.0f%% %8.2f\n", path.what, cpu, units.size(), 1000 * cpu / frames,
                    100 * (*high - *low) / cpu, cpu / bare);
    }
    std::printf("(spread: slowest minus fastest repeat, of the median)\n");
    std::printf("target: viewer at the window size within 1.10x of the in-process decode\n");

    // Enough frames to leave the caches as a decode leaves them, few enough to keep in memory.
    const std::vector<DecodedFrame> kept = decodeFrames(units, 60);
    const QSize window(333, 594);
    kv::video::FrameConverter viewer;
    LibyuvPresent libyuv;
    std::vector<Path> presents = {
        {"viewer's present, 333x594",
         [&] {
             return presentCpu(kept, window, [&](const AVFrame& f, std::uint8_t* dst, int stride, QSize size) {
                 return viewer.convert(f, kv::video::Rotation::None, dst, stride, size);
             });
         }},
        {"libyuv I420Scale + I420ToARGBMatrix, 333x594",
         [&] {
             return presentCpu(kept, window, [&](const AVFrame& f, std::uint8_t* dst, int stride, QSize size) {
                 return libyuv.convert(f, dst, stride, size);
             });
         }},
    };
    runInterleaved(presents, reps);
    std::printf("\npresent alone on %zu decoded frames, median of %d interleaved repeats\n", kept.size(), reps);
    std::printf("%-48s %10s %8s\n", "path", "ms/frame", "ratio");
    const double ours = median(presents.front().repeats);
    for (const Path& path : presents) {
        const double cpu = median(path.repeats);
        std::printf("%-48s %10.3f %8.2f\n", path.what, 1000 * cpu / double(kept.size()), cpu / ours);
    }
    std::printf("(libyuv would replace the viewer's pass at a ratio of 1.05 or less)\n");
    return 0;
}
