// bench-thumbs: the thumbnail wall's CPU against two peers. Twenty live tiles (the shell's DeviceThumb
// with its MjpegThumbItem, signed in through AppController) play kv-sim's gateway streams; the CPU time
// of the whole process (GUI, network and render threads) per frame decoded and shown is set beside
// the CPU time per frame of (a) decoding the same JPEGs with QImage alone and (b) a bare HTTP/2
// receive of the same twenty streams that decodes as many frames, with no item and no scene. Rounds
// of the three are interleaved, their order alternated, and each figure is the median of its rounds.
// Prints the figures; it judges nothing.
#include "app/AppController.h"
#include "bare_receiver.h"
#include "core/ThemeManager.h"
#include "counting_thumb.h"
#include "median.h"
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
#include <functional>
#include <vector>

using kvtest::SimProcess;

namespace {

constexpr int kTiles = kvtest::kThumbWallTiles;
constexpr double kDecodeTarget = 2.0;
constexpr double kBareTarget = 1.25;
constexpr int kDecodeFrames = 2000;  // per round: fewer make the decode-alone figure noisy
constexpr int kSettleMs = 1000;  // after the streams start, before a round is measured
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

// CPU milliseconds per frame of one round: frames() counts what the round has done so far.
double cpuPerFrame(const std::function<qint64()>& frames, const std::function<void()>& run)
{
    const qint64 before = frames();
    const qint64 start = processCpuNs();
    run();
    const qint64 cpu = processCpuNs() - start;
    const qint64 done = frames() - before;
    return done > 0 ? double(cpu) / 1e6 / double(done) : 0;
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
    parser.setApplicationDescription(QStringLiteral(
        "CPU of twenty live thumbnail tiles against decoding their JPEGs alone and a bare receive+decode."));
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Measured time of each live round, default 4."),
                                           QStringLiteral("s"), QStringLiteral("4"));
    const QCommandLineOption repeatsOption(QStringLiteral("repeats"),
                                           QStringLiteral("Rounds of each of the three, default 5."),
                                           QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption fpsOption(QStringLiteral("fps"), QStringLiteral("Gateway parts per second, default 10."),
                                       QStringLiteral("n"), QStringLiteral("10"));
    parser.addOptions({secondsOption, repeatsOption, fpsOption});
    parser.process(app);
    const int seconds = parser.value(secondsOption).toInt();
    const int repeats = parser.value(repeatsOption).toInt();
    const int fps = parser.value(fpsOption).toInt();
    if (seconds < 1 || seconds > 600 || repeats < 1 || repeats > 100 || fps < 1 || fps > 60)
        return fail(QStringLiteral("--seconds takes 1 to 600, --repeats 1 to 100, --fps 1 to 60"));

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

    // The same pictures (the gateway draws stills and stream parts alike) and the same signed streams.
    QList<QByteArray> jpegs;
    QList<QUrl> streams;
    for (const QString& id : ids) {
        const SimProcess::Reply still = SimProcess::get(controller.thumbStillUrl(id));
        if (still.status != 200 || still.body.isEmpty())
            return fail(QStringLiteral("no still for %1").arg(id));
        jpegs << still.body;
        streams << QUrl(controller.thumbUrl(id));
    }
    const QSize jpegSize = QImage::fromData(jpegs.first()).size();

    // The three rounds. Between its rounds the wall's streams stop, so nothing but the round runs.
    const auto setTilesActive = [&](bool active) {
        for (CountingThumb* tile : tiles)
            tile->setActive(active);
    };
    setTilesActive(false);
    qint64 shown = 0;
    const auto shellRound = [&] {
        setTilesActive(true);
        runFor(kSettleMs);
        const qint64 before = CountingThumb::painted;
        const double ms = cpuPerFrame([] { return CountingThumb::painted; }, [&] { runFor(seconds * 1000); });
        shown += CountingThumb::painted - before;
        setTilesActive(false);
        return ms;
    };
    BareThumbReceiver bare;
    const auto bareRound = [&] {
        bare.start(streams);
        runFor(kSettleMs);
        const double ms = cpuPerFrame([&] { return bare.decoded(); }, [&] { runFor(seconds * 1000); });
        bare.stop();
        return ms;
    };
    qint64 decodedAlone = 0;
    const auto decodeRound = [&] {
        return cpuPerFrame([&] { return decodedAlone; },
                           [&] {
                               for (int i = 0; i < kDecodeFrames; ++i) {
                                   QImage image;
                                   if (image.loadFromData(jpegs.at(i % jpegs.size()), "JPEG"))
                                       ++decodedAlone;
                               }
                           });
    };
    std::vector<double> shellMs, bareMs, aloneMs;
    for (int round = 0; round < repeats; ++round) {
        if (round % 2 == 0) {
            shellMs.push_back(shellRound());
            bareMs.push_back(bareRound());
            aloneMs.push_back(decodeRound());
        } else {
            aloneMs.push_back(decodeRound());
            bareMs.push_back(bareRound());
            shellMs.push_back(shellRound());
        }
    }
    if (std::count(shellMs.begin(), shellMs.end(), 0.0) || std::count(bareMs.begin(), bareMs.end(), 0.0))
        return fail(QStringLiteral("a live round showed no frame"));
    if (decodedAlone == 0)
        return fail(QStringLiteral("the stills did not decode"));

    const double shell = median(shellMs);
    const double received = median(bareMs);
    const double alone = median(aloneMs);
    const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    std::printf("bench-thumbs: %d live tiles, gateway %d parts/s each, %d rounds of %d s each, Qt Quick %s renderer\n",
                kTiles, fps, repeats, seconds, software ? "software" : "hardware");
    std::printf("  frames shown by the wall         %lld (%.1f per tile per second)\n", static_cast<long long>(shown),
                double(shown) / kTiles / seconds / repeats);
    std::printf("  shell CPU per shown frame        %.3f ms (all threads: receive, cut, decode, paint, render)\n",
                shell);
    std::printf("  bare HTTP/2 receive+decode       %.3f ms per decoded frame (same streams and rate, no UI)\n",
                received);
    std::printf("  QImage decode alone per frame    %.3f ms (the same JPEGs, %dx%d, %d per round)\n", alone,
                jpegSize.width(), jpegSize.height(), kDecodeFrames);
    std::printf("  ratio shell / decode alone       %.2fx (target within %.2fx)\n", shell / alone, kDecodeTarget);
    std::printf("  ratio shell / bare receive       %.2fx (target within %.2fx)\n", shell / received, kBareTarget);
    std::printf("  ratio bare receive / decode      %.2fx\n", received / alone);
    return 0;
}
