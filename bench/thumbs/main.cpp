// bench-thumbs: the thumbnail wall's CPU against decoding the same JPEGs alone. Twenty live tiles (the
// shell's DeviceThumb with its MjpegThumbItem, signed in through AppController) play kv-sim's gateway
// streams for a fixed time; the CPU time of the whole process (GUI, network and render threads) per
// frame decoded and shown is set beside the CPU time of decoding the same frames with QImage alone.
// Prints the figures; it judges nothing.
#include "app/AppController.h"
#include "core/ThemeManager.h"
#include "counting_thumb.h"
#include "shell_scene.h"
#include "sim_process.h"
#include "thumb_wall_scene.h"

#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using kvtest::SimProcess;

namespace {

constexpr int kTiles = kvtest::kThumbWallTiles;
constexpr double kTargetRatio = 2.0;
const QString kStaffName = QStringLiteral("bench-ops");

qint64 processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

template <typename Ready>
bool waitFor(Ready ready, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void collectTiles(QQuickItem* item, QList<CountingThumb*>* out)
{
    if (auto* tile = qobject_cast<CountingThumb*>(item))
        out->append(tile);
    for (QQuickItem* child : item->childItems())
        collectTiles(child, out);
}

int fail(const QString& what)
{
    std::fprintf(stderr, "bench-thumbs: %s\n", qPrintable(what));
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("CPU of twenty live thumbnail tiles against decoding their JPEGs alone."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Measured time, default 10."),
                                           QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"), QStringLiteral("Gateway parts per second, default 10."),
                                       QStringLiteral("n"), QStringLiteral("10"));
    parser.addOptions({secondsOption, fpsOption});
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();
    const int fps = parser.value(fpsOption).toInt();
    if (seconds < 1 || seconds > 3600 || fps < 1 || fps > 60)
        return fail(QStringLiteral("--seconds takes 1 to 3600, --fps 1 to 60"));

    // A fresh password per run: the stand-in learns it from its private config, nothing is built in.
    const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
    SimProcess sim({.staff = {{kStaffName, password}}, .devices = 30});
    if (!sim.start())
        return fail(sim.errorString());
    const QString gateway = QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(sim.adminPort());
    if (SimProcess::post(gateway, QJsonDocument(QJsonObject{{"fps", fps}}).toJson(), "application/json").status != 200)
        return fail(QStringLiteral("cannot set the gateway's frame rate"));

    ThemeManager theme;
    AppController controller;
    controller.setAdvancedOpen(true);
    controller.setApiBase(sim.adminBase());
    controller.setUsername(kStaffName);
    controller.login(password);
    if (!waitFor([&] { return controller.deviceModel()->rowCount() >= kTiles && controller.thumbRev() > 0; }, 15000))
        return fail(QStringLiteral("no session or no device list"));
    QStringList ids;
    for (int i = 0; i < kTiles; ++i)
        ids << controller.deviceModel()->idAt(i);

    // The shell's types first, so the counting tile registered after them is the one the scene makes.
    registerShellQmlTypes();
    qmlRegisterType<CountingThumb>("KvPc", 1, 0, "MjpegThumb");
    QQmlApplicationEngine engine;
    QQuickWindow* window = kvtest::loadShellScene(
        engine, &controller, &theme, QUrl(QStringLiteral("qrc:/KvPc/BenchWall.qml")), kvtest::kThumbWallScene);
    if (!window)
        return fail(QStringLiteral("the wall did not load"));
    window->setProperty("ids", ids);
    QList<CountingThumb*> tiles;
    collectTiles(window->contentItem(), &tiles);
    if (tiles.size() != kTiles
        || !waitFor([&] { return std::all_of(tiles.begin(), tiles.end(), [](auto* t) { return t->hasFrame(); }); },
                    30000))
        return fail(QStringLiteral("not every tile got a picture"));
    runFor(1000);  // settle into the steady rhythm

    CountingThumb::painted = 0;
    const qint64 shellStart = processCpuNs();
    runFor(seconds * 1000);
    const qint64 shellNs = processCpuNs() - shellStart;
    const qint64 frames = CountingThumb::painted;
    if (frames == 0)
        return fail(QStringLiteral("no frame was shown"));

    // The same pictures (the gateway draws stills and stream parts alike), decoded alone as often.
    QList<QByteArray> jpegs;
    for (const QString& id : ids) {
        const SimProcess::Reply still = SimProcess::get(controller.thumbStillUrl(id));
        if (still.status != 200 || still.body.isEmpty())
            return fail(QStringLiteral("no still for %1").arg(id));
        jpegs << still.body;
    }
    // The median of a few rounds: one round is short, and the first also warms the caches.
    constexpr int kRounds = 5;
    QList<qint64> rounds;
    qint64 pixels = 0;
    for (int round = 0; round < kRounds; ++round) {
        const qint64 start = processCpuNs();
        for (qint64 i = 0; i < frames; ++i) {
            QImage image;
            image.loadFromData(jpegs.at(i % jpegs.size()), "JPEG");
            pixels += image.width() * image.height();
        }
        rounds << processCpuNs() - start;
    }
    std::sort(rounds.begin(), rounds.end());
    const qint64 decodeNs = rounds.at(kRounds / 2);
    if (pixels == 0)
        return fail(QStringLiteral("the stills did not decode"));

    const double shellMs = double(shellNs) / 1e6 / double(frames);
    const double aloneMs = double(decodeNs) / 1e6 / double(frames);
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("bench-thumbs: %d live tiles, gateway %d parts/s each, %d s, Qt Quick %s renderer\n", kTiles, fps,
                seconds, software ? "software" : "hardware");
    std::printf("  frames decoded and shown      %lld (%.1f per tile per second)\n", static_cast<long long>(frames),
                double(frames) / kTiles / seconds);
    std::printf("  shell CPU per shown frame     %.3f ms (all threads: receive, cut, decode, paint, render)\n",
                shellMs);
    std::printf("  QImage decode alone per frame %.3f ms (the same JPEGs, %dx%d)\n", aloneMs,
                QImage::fromData(jpegs.first()).width(), QImage::fromData(jpegs.first()).height());
    std::printf("  ratio shell / decode alone    %.2fx (target within %.0fx)\n", shellMs / aloneMs, kTargetRatio);
    return 0;
}
