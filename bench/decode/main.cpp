// bench-decode: the viewer's decode-and-present path (VideoPipeline and its presenter into an
// offscreen surface) on a 1080x1920 libx264 clip, against `ffmpeg -threads 1 -i clip -f null -` on
// the same clip. CPU time, best of the repetitions, printed side by side as ratios.
//
//   bench-decode [--seconds S] [--reps N]
#include "access_units.h"
#include "child_usage.h"
#include "clip_maker.h"

#include "cast/video/videopipeline.h"

#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Where the pictures go: kept as a window keeps its last one, never drawn.
class OffscreenSurface : public kv::video::VideoSurface {
public:
    bool show(const QImage& picture) override
    {
        last_ = picture;
        return true;
    }

private:
    QImage last_;
};

struct ViewerFigure {
    double cpuSeconds = std::numeric_limits<double>::max();
    std::uint64_t frames = 0;
};

ViewerFigure runViewerPath(const std::vector<AccessUnit>& units, int width, int height)
{
    OffscreenSurface surface;
    kvcast::VideoPipeline pipeline;
    std::string error;
    if (!pipeline.init(&surface, width, height, error)) {
        std::fprintf(stderr, "pipeline: %s\n", error.c_str());
        std::exit(1);
    }
    const double before = processCpuSeconds();
    for (const AccessUnit& unit : units)
        pipeline.decode(unit.data(), unit.size());
    return {processCpuSeconds() - before, pipeline.framesShown()};
}

int intOption(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::max(1, std::atoi(argv[i + 1]));
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    const ClipSpec spec{.seconds = intOption(argc, argv, "--seconds", 10)};
    const int reps = intOption(argc, argv, "--reps", 3);
    QTemporaryDir dir;
    const std::string clip = dir.filePath("clip.h264").toStdString();
    std::string error;
    if (!makeClip(clip, spec, error)) {
        std::fprintf(stderr, "clip: %s\n", error.c_str());
        return 1;
    }
    const std::vector<AccessUnit> units = readAccessUnits(clip);
    std::printf("clip: %dx%d, %d fps, %d s, %zu access units (libx264 zero latency, no B-frames)\n", spec.width,
                spec.height, spec.fps, spec.seconds, units.size());

    // The viewer's default window (332 x 594 video) and a full-size window.
    struct Output {
        const char* what;
        int width, height;
        ViewerFigure best;
    } outputs[] = {{"viewer, window 332x594", 332, 594, {}}, {"viewer, window 1080x1920", 1080, 1920, {}}};
    double ffmpegBest = std::numeric_limits<double>::max();
    for (int rep = 0; rep < reps; ++rep) {
        for (Output& out : outputs) {
            const ViewerFigure f = runViewerPath(units, out.width, out.height);
            if (f.cpuSeconds < out.best.cpuSeconds)
                out.best = f;
        }
        const ChildUsage peer = runChild(
            {.argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-threads", "1", "-i", clip, "-f", "null", "-"}});
        if (!peer.ok || peer.exitCode != 0) {
            std::fprintf(stderr, "ffmpeg: %s\n", peer.ok ? "failed" : peer.error.c_str());
            return 1;
        }
        ffmpegBest = std::min(ffmpegBest, peer.cpuSeconds);
    }

    std::printf("best of %d; CPU time (user + system)\n", reps);
    std::printf("%-34s %10s %10s %12s %8s\n", "path", "cpu s", "frames", "ms/frame", "ratio");
    const double frames = double(units.size());
    std::printf("%-34s %10.3f %10zu %12.3f %8.2f\n", "ffmpeg -threads 1 -f null", ffmpegBest, units.size(),
                1000 * ffmpegBest / frames, 1.0);
    for (const Output& out : outputs)
        std::printf("%-34s %10.3f %10llu %12.3f %8.2f\n", out.what, out.best.cpuSeconds,
                    static_cast<unsigned long long>(out.best.frames), 1000 * out.best.cpuSeconds / frames,
                    out.best.cpuSeconds / ffmpegBest);
    std::printf("target: viewer within 1.15x of ffmpeg\n");
    return 0;
}
