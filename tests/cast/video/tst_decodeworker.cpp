// The decode thread with a real queue, decoder and presenter: pictures reach the surface with the
// first-frame notice, broken units start a wash that resumes at the next IDR, a lost device is
// rebuilt on the UI thread, washes respect the cooldown and a running stream change, and a queue
// that overflowed asks for a key frame.
#include "cast/video/decodeworker.h"
#include "cast/video/videopipeline.h"
#include "tests/support/video/h264clip.h"
#include "tests/support/video/recordingsurface.h"

#include <QtTest>

#include <atomic>
#include <mutex>

using namespace kvcast;
using namespace kvtest;

namespace {

// The rest of the viewer as the worker sees it: a log, a media socket that counts stream requests,
// a main window on this (the test's) thread that serves device rebuilds.
struct Viewer {
    explicit Viewer(QueueLimits limits = {})
        : queue(running, limits)
    {
        std::string error;
        initialised = pipeline.init(&surface, 180, 320, error);
        DecodeWorker::Hooks hooks;
        hooks.logEvent = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            lines.append(QString::fromStdString(line));
        };
        hooks.resendScreenStream = [this] {
            ++resends;
            return true;
        };
        hooks.postReinit = [this](std::uint64_t request) {
            if (!hasMainWindow)
                return false;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this, request] { worker->serveReinit(request); }, Qt::QueuedConnection);
            return true;
        };
        hooks.firstFrameShown = [this] { ++firstFrames; };
        hooks.statsChanged = [] {};
        worker = std::make_unique<DecodeWorker>(queue, running, streamBusy, hooks);
        worker->publish(&pipeline);
    }
    ~Viewer()
    {
        running = false;
        queue.wakeAll();
        worker->join();
    }

    void push(const Unit& unit) { queue.pushPacket(unit); }

    int count(const QString& prefix) const
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const QString& line : lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    QString first(const QString& prefix) const
    {
        std::lock_guard lock(mutex);
        for (const QString& line : lines) {
            if (line.startsWith(prefix))
                return line;
        }
        return {};
    }
    bool shows(const QColor& colour) const
    {
        const QImage picture = surface.last();
        return !picture.isNull() && near(picture.pixel(90, 160), colour);
    }

    std::atomic<bool> running{true};
    std::atomic<bool> streamBusy{false};
    bool hasMainWindow = true;
    FrameQueue queue;
    RecordingSurface surface;
    VideoPipeline pipeline;
    bool initialised = false;
    std::unique_ptr<DecodeWorker> worker;
    mutable std::mutex mutex;
    QStringList lines;
    std::atomic<int> resends{0};
    std::atomic<int> firstFrames{0};
};

// A unit the decoder refuses: an IDR slice header naming a picture parameter set that does not exist.
const Unit kBrokenIdr = {0, 0, 0, 1, 0x65, 0xff, 0xff, 0xff, 0xff, 0xff};

}  // namespace

class tst_DecodeWorker : public QObject {
    Q_OBJECT
private slots:
    void streamsAndAnnouncesFirstFrames();
    void brokenUnitsWashAndResumeAtNextIdr();
    void lostDeviceRebuiltOnUiThread();
    void rebuildWithoutMainWindowFails();
    void cooldownAndDeferral();
    void overflowAsksForKeyFrame();
};

void tst_DecodeWorker::streamsAndAnnouncesFirstFrames()
{
    Viewer viewer;
    QVERIFY(viewer.initialised);
    ClipEncoder encoder(360, 640);
    viewer.worker->start();
    for (const Yuv& colour : {kRed, kGreen, kBlue})
        viewer.push(encoder.encode(colour));
    QTRY_VERIFY(viewer.shows(kBlue.rgb));
    QVERIFY(viewer.worker->firstFrameShown);
    QCOMPARE(viewer.firstFrames.load(), 1);
    QCOMPARE(viewer.first("FIRST_FRAME"), QStringLiteral("FIRST_FRAME native hardware=0 name=ffmpeg-nv12 180x320"));
    QVERIFY(viewer.count("stat gap_ms=") >= 1);

    // A stream restart clears the flag; the next frame shown sets it again.
    viewer.worker->firstFrameShown = false;
    viewer.push(encoder.encode(kWhite));
    QTRY_VERIFY(viewer.worker->firstFrameShown);
    QCOMPARE(viewer.firstFrames.load(), 2);
    QVERIFY(viewer.shows(kWhite.rgb));
    QCOMPARE(viewer.count("wash"), 0);
}

void tst_DecodeWorker::brokenUnitsWashAndResumeAtNextIdr()
{
    Viewer viewer;
    ClipEncoder encoder(360, 640);
    viewer.worker->start();
    viewer.push(encoder.encode(kRed));
    QTRY_VERIFY(viewer.shows(kRed.rgb));

    for (int i = 0; i < 3; ++i)
        viewer.push(kBrokenIdr);
    QTRY_COMPARE(viewer.resends.load(), 1);
    QCOMPARE(viewer.first("wash begin"), QStringLiteral("wash begin reason=send_packet q=0"));
    QCOMPARE(viewer.first("wash reset"), QStringLiteral("wash reset ok "));
    QVERIFY(viewer.queue.awaitingIdr());

    // Until the device answers with an IDR nothing is decoded.
    const std::uint64_t shown = viewer.pipeline.framesShown();
    for (int i = 0; i < 3; ++i)
        viewer.push(encoder.encode(kGreen));
    viewer.push(encoder.encode(kBlue, true));
    viewer.push(encoder.encode(kWhite));
    QTRY_VERIFY(viewer.shows(kWhite.rgb));
    QVERIFY(!viewer.queue.awaitingIdr());
    // Blue and white, or white alone when blue was already stale behind it (only the newest picture is
    // presented); never any of the green pictures before the IDR.
    const std::uint64_t shownSinceWash = viewer.pipeline.framesShown() - shown;
    QVERIFY2(shownSinceWash >= 1 && shownSinceWash <= 2, qPrintable(QString::number(shownSinceWash)));
    const QString resume = viewer.first("wash resume");
    QVERIFY2(resume.contains(QStringLiteral(" dropped=3 ")) && resume.contains(QStringLiteral(" nal5=1 ")),
             qPrintable(resume));
}

void tst_DecodeWorker::lostDeviceRebuiltOnUiThread()
{
    Viewer viewer;
    ClipEncoder encoder(360, 640);
    viewer.worker->start();
    viewer.push(encoder.encode(kRed));
    QTRY_VERIFY(viewer.shows(kRed.rgb));

    viewer.pipeline.presenter().injectFault(kv::video::Fault::DeviceLost);
    viewer.push(encoder.encode(kGreen));
    QTRY_COMPARE(viewer.resends.load(), 1);
    QCOMPARE(viewer.first("wash begin"), QStringLiteral("wash begin reason=device q=0"));
    QCOMPARE(viewer.first("wash reinit device"), QStringLiteral("wash reinit device ok "));
    QCOMPARE(viewer.first("wash reset"), QStringLiteral("wash reset ok "));
    QVERIFY(!viewer.pipeline.deviceLost());

    viewer.push(encoder.encode(kBlue, true));
    QTRY_VERIFY(viewer.shows(kBlue.rgb));
}

void tst_DecodeWorker::rebuildWithoutMainWindowFails()
{
    Viewer viewer;
    viewer.hasMainWindow = false;
    ClipEncoder encoder(360, 640);
    viewer.worker->start();
    viewer.pipeline.presenter().injectFault(kv::video::Fault::DeviceLost);
    viewer.push(encoder.encode(kRed));
    QTRY_COMPARE(viewer.resends.load(), 1);
    QCOMPARE(viewer.first("wash reset"), QStringLiteral("wash reset fail reinit failed"));
    QVERIFY(viewer.pipeline.deviceLost());
    QCOMPARE(viewer.surface.count(), std::size_t(0));
}

void tst_DecodeWorker::cooldownAndDeferral()
{
    // Washes called directly, as the decode thread would (the thread is not started).
    Viewer viewer;
    viewer.hasMainWindow = false;
    viewer.worker->beginWash("stall");
    QCOMPARE(viewer.count("wash begin reason=stall"), 1);
    QCOMPARE(viewer.first("wash reset"), QStringLiteral("wash reset ok "));
    viewer.worker->beginWash("stall");
    viewer.worker->beginWash("send_packet");
    QCOMPARE(viewer.count("wash begin"), 1);
    // A lost device does not wait out the cooldown.
    viewer.worker->beginWash("device");
    QCOMPARE(viewer.count("wash begin reason=device"), 1);
    QCOMPARE(viewer.resends.load(), 2);

    viewer.streamBusy = true;
    viewer.worker->beginWash("device");
    QCOMPARE(viewer.count("wash begin"), 2);
    QCOMPARE(viewer.first("wash deferred"), QStringLiteral("wash deferred quality busy reason=device"));
    QCOMPARE(viewer.resends.load(), 2);
}

void tst_DecodeWorker::overflowAsksForKeyFrame()
{
    // The decode thread fell behind: the media thread filled the queue past its bound with pictures
    // that depend on one already dropped.
    Viewer viewer(QueueLimits{8u << 20, 4});
    ClipEncoder encoder(360, 640);
    viewer.push(encoder.encode(kRed));
    for (int i = 0; i < 4; ++i)
        viewer.push(encoder.encode(kGreen));
    QCOMPARE(viewer.queue.size(), std::size_t(0));
    viewer.worker->start();
    QTRY_COMPARE(viewer.resends.load(), 1);
    QCOMPARE(viewer.first("queue full"), QStringLiteral("queue full dropped=5 q=0 await_idr=1"));
    viewer.push(encoder.encode(kGreen));
    viewer.push(encoder.encode(kBlue, true));
    QTRY_VERIFY(viewer.shows(kBlue.rgb));
    QCOMPARE(viewer.pipeline.framesShown(), std::uint64_t(1));
}

QTEST_GUILESS_MAIN(tst_DecodeWorker)
#include "tst_decodeworker.moc"
