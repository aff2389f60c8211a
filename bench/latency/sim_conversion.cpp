/*
 * Paints a set of screens in memory, then has kv-sim's own converter and libswscale turn the same
 * pixels into the same output planes. Painting is done before any clock starts, so the times hold
 * conversion alone. The result is the median time per frame of each converter over the repeats.
 */
#include "sim_conversion.h"

#include "median.h"

#include "media/bgra_to_i420.h"
#include "media/screen_painter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QDateTime>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

SimConversion timeSimConversion(QSize size, int reps)
{
    // A second of the stream's screens: the clock and frame counter change, as they do live.
    std::vector<QImage> screens;
    kvsim::ScreenScene scene;
    scene.sbid = QStringLiteral("1000001");
    const QDateTime start = QDateTime::currentDateTime();
    for (int i = 0; i < 30; ++i) {
        QImage screen(size, QImage::Format_RGB32);
        paintScreen(screen, scene, quint64(i), start.addMSecs(33 * i));
        screens.push_back(std::move(screen));
    }

    const int w = size.width(), h = size.height();
    // Full-size luma and two quarter-size chroma planes: 1080x1920 gives 2073600 bytes for y and
    // 518400 each for u and v. The halved strides rely on even dimensions.
    std::vector<std::uint8_t> y(std::size_t(w) * h), u(y.size() / 4), v(y.size() / 4);
    std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    const int strides[3] = {w, w / 2, w / 2};
    SwsContext* sws =
        sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The index is the converter's identity from here on: 0 is kv-sim's, 1 is libswscale's, and
    // repeats uses the same order.
    const std::function<void(const QImage&)> paths[2] = {
        [&](const QImage& s) { kvsim::bgraToI420(s.constBits(), int(s.bytesPerLine()), w, h, planes, strides); },
        [&](const QImage& s) {
            const std::uint8_t* src[1] = {s.constBits()};
            const int srcStride[1] = {int(s.bytesPerLine())};
            sws_scale(sws, src, srcStride, 0, h, planes, strides);
        },
    };
    const auto timed = [&](const std::function<void(const QImage&)>& convert) {
        const auto from = std::chrono::steady_clock::now();
        for (const QImage& screen : screens)
            convert(screen);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count()
            / double(screens.size());
    };
    std::vector<double> repeats[2];
    // These times are thrown away, so first use of the buffers and code isn't charged to a
    // measured repeat.
    for (const auto& path : paths)
        timed(path);  // warm-up
    // The order flips on each repeat: 0 then 1 when rep is even, 1 then 0 when odd. Neither
    // converter always runs on the caches the other left behind.
    for (int rep = 0; rep < reps; ++rep)
        for (int k = 0; k < 2; ++k)
            repeats[(k + rep) % 2].push_back(timed(paths[(k + rep) % 2]));
    sws_freeContext(sws);
    return {.simMs = median(repeats[0]), .swscaleMs = median(repeats[1]), .frames = int(screens.size())};
}
