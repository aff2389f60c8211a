// The real viewer on kv-sim's live stream: the first frame is presented and logged, frames keep
// coming on the media socket beside a control socket, a click on the picture touches the device's
// screen there, and closing the window stops the stream and
// the sockets and ends the program normally; its threads carry their names; a stalled stream reads
// as one in the statistics; decoding that goes wrong three times in a row is followed by a wash, a
// key-frame resynchronisation and live video again. A stop signal ends the program as closing its
// window does; a second one cuts a shutdown that hangs short.
#include "recorded_request.h"
#include "viewer_run.h"

#include <QtTest>

#include <csignal>

using kvtest::ViewerRun;

namespace {

// The presented-frame count of a "bin n=... frames=N" line.
int framesOf(const QByteArray& line)
{
    return line.mid(line.indexOf("frames=") + 7).toInt();
}

// The fps figure of a "stat gap_ms=... fps=N ..." line.
int fpsOf(const QByteArray& line)
{
    const qsizetype at = line.indexOf(" fps=") + 5;
    return line.mid(at, line.indexOf(' ', at) - at).toInt();
}

bool liveAfter(const ViewerRun& run, const QByteArray& mark)
{
    for (const QByteArray& line : run.logAfter(mark).split('\n'))
        if (line.contains("stat gap_ms=") && fpsOf(line) >= 15)
            return true;
    return false;
}

// After a live second (15 fps or more), a second with no frame decoded.
bool stalledAfterLive(const ViewerRun& run)
{
    bool live = false;
    for (const QByteArray& line : run.logAfter("FIRST_FRAME").split('\n')) {
        if (!line.contains("stat gap_ms="))
            continue;
        live = live || fpsOf(line) >= 15;
        if (live && fpsOf(line) == 0)
            return true;
    }
    return false;
}

// How wide the text of the statistics box is (columns holding its colour), at the window's first size.
int statsTextWidth(const QImage& shot)
{
    int left = -1, right = -1;
    for (int x = 342; x < 388; ++x) {
        for (int y = 41; y < 61; ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - 0x48) < 40 && qAbs(c.green() - 0xC7) < 40 && qAbs(c.blue() - 0x8E) < 40) {
                left = left < 0 ? x : left;
                right = x;
                break;
            }
        }
    }
    return left < 0 ? 0 : right - left + 1;
}

// The names of a process's threads, as top -H and a debugger show them.
QStringList threadNames(qint64 pid)
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

}  // namespace

class tst_ViewerStream : public QObject {
    Q_OBJECT
private slots:
    void presentsTheLiveStream();
    void statisticsFollowAStall();
    void resynchronisesAfterBadUnits_data();
    void resynchronisesAfterBadUnits();
    void leavesOnStopSignal_data();
    void leavesOnStopSignal();
};

void tst_ViewerStream::presentsTheLiveStream()
{
    ViewerRun run;
    QVERIFY2(run.startSim(), qPrintable(run.error()));
    QVERIFY2(run.startViewer({}, "kv-pc-cast-closable"), qPrintable(run.error()));

    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("FIRST_FRAME native").isEmpty(), 20000);
    // The decoder was opened on the video child's size before the first unit came, and the first
    // frame was presented at that size.
    const QByteArray log = run.log();
    const QList<QByteArray> ready = run.logLines("ms decoder ready name=ffmpeg-nv12 hardware=0 ");
    QCOMPARE(ready.size(), 1);
    const QByteArray size = ready.first().mid(ready.first().lastIndexOf(' ') + 1);
    const int width = size.left(size.indexOf('x')).toInt(), height = size.mid(size.indexOf('x') + 1).toInt();
    QVERIFY2(width > 100 && height > 100, ready.first().constData());
    QVERIFY2(log.indexOf(ready.first()) < log.indexOf("ms first bin "), log.constData());
    QVERIFY2(
        run.logLines("FIRST_FRAME native").first().endsWith("FIRST_FRAME native hardware=0 name=ffmpeg-nv12 " + size),
        log.constData());
    QVERIFY2(log.contains("ms media sent screen/stream why=open 750x1334 bps=1800000 fps=30 gop=100000\n"),
             log.constData());
    QVERIFY(log.contains("ms first bin ") && log.contains(" key=1\n"));

    // Live: by the 90th unit most frames have reached the screen (only the newest is shown when
    // the decoder falls behind, so a busy machine may skip some).
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("bin n=90 ").isEmpty(), 20000);
    QVERIFY2(framesOf(run.logLines("bin n=90 ").first()) >= 45, run.log().constData());
    QVERIFY(run.logLines("wash begin").isEmpty());

    QStringList via;
    for (const QJsonValue& socket : run.mediaSockets())
        via << socket.toObject().value("via").toString();
    via.sort();
    QCOMPARE(via, QStringList({"control", "media"}));
    const QStringList threads = threadNames(run.viewer().processId());
    for (const char* name : {"kv-decode", "kv-media", "kv-control"})
        QVERIFY2(threads.contains(QLatin1String(name)), qPrintable(threads.join(u' ')));
    // The session threads read their sockets themselves: no I/O thread sits between.
    QVERIFY2(!threads.contains(QLatin1String("kv-ws-io")), qPrintable(threads.join(u' ')));

    // A click in the middle of the picture is a touch down and up in the middle of the device's
    // screen, on the control socket and on the media socket.
    run.tapVideo(width / 2, height / 2);
    QTRY_COMPARE_WITH_TIMEOUT(run.touches().size(), 4, 10000);
    QMap<QString, QStringList> seen;  // by socket: the order across two sockets is the network's
    for (const QJsonValue& t : run.touches()) {
        const QJsonObject touch = t.toObject();
        seen[touch.value("via").toString()] << touch.value("action").toString();
        QVERIFY2(qAbs(touch.value("x").toInt() - 375) <= 3 && qAbs(touch.value("y").toInt() - 667) <= 3,
                 qPrintable(QJsonDocument(touch).toJson()));
    }
    QCOMPARE(seen.value("control"), QStringList({"touch/down", "touch/up"}));
    QCOMPARE(seen.value("media"), QStringList({"touch/down", "touch/up"}));

    // Closing the window: the stream is stopped at the backend, both sockets are closed and their
    // closing raises no session-taken notice.
    const qint64 since = run.sim().requests().last().toObject().value("seq").toInteger();
    int exitCode = -1;
    QVERIFY(run.closeWindow(&exitCode));
    QCOMPARE(exitCode, 0);
    QCOMPARE(run.sim().requests("websocket/stop", since).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(run.mediaSockets().isEmpty(), 10000);
    const QByteArray end = run.logAfter("ms websocket/stop http 200 ");
    QVERIFY2(end.contains("ms media ws closed\n") && end.contains("ms ctl ws closed\n"), run.log().constData());
    QVERIFY2(run.logLines("session taken").isEmpty(), run.log().constData());
}

// kv-sim stops sending (the media socket stays open): the next second reads 0 fps in the log, and the
// statistics box, repainted, gives the age of the frozen picture ("1000ms" and up) in place of the
// gap of the live stream.
void tst_ViewerStream::statisticsFollowAStall()
{
    ViewerRun run;
    QVERIFY2(run.startSim({"--media-fault", "stallAfter=150"}), qPrintable(run.error()));
    QVERIFY2(run.startViewer({}, "kv-pc-cast-closable"), qPrintable(run.error()));
    QTRY_VERIFY_WITH_TIMEOUT(liveAfter(run, "FIRST_FRAME"), 20000);
    const int live = statsTextWidth(run.windowShot());
    QVERIFY2(live > 0, run.log().constData());

    QTRY_VERIFY_WITH_TIMEOUT(stalledAfterLive(run), 20000);
    QVERIFY(run.mediaSockets().size() == 2);  // a stall, not a drop
    QTRY_VERIFY_WITH_TIMEOUT(statsTextWidth(run.windowShot()) > live + 4, 10000);
}

void tst_ViewerStream::resynchronisesAfterBadUnits_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("three corrupt units") << "corruptAt=45,count=3";
    QTest::newRow("three truncated units") << "truncateAt=45,count=3";
}

void tst_ViewerStream::resynchronisesAfterBadUnits()
{
    QFETCH(QString, fault);
    ViewerRun run;
    QVERIFY2(run.startSim({"--media-fault", fault}), qPrintable(run.error()));
    QVERIFY2(run.startViewer(), qPrintable(run.error()));

    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("wash resume ").isEmpty(), 45000);
    const QByteArray washed = run.logAfter("wash begin ");
    QVERIFY2(washed.contains("wash begin reason=send_packet "), washed.constData());
    QVERIFY2(washed.contains("ms wash reset ok \n"), washed.constData());
    QVERIFY2(washed.contains("ms wash resent screen/stream 750x1334 bps=1800000 fps=30 gop=100000\n"),
             washed.constData());
    // Decoding resumes on a key frame, newer than the reset.
    QVERIFY2(run.logLines("wash resume ").first().contains(" nal5=1 "), washed.constData());
    QCOMPARE(run.logLines("wash begin ").size(), 1);
    // Live video again, and the device saw the stream asked for twice on the same socket.
    QTRY_VERIFY_WITH_TIMEOUT(liveAfter(run, "wash resume "), 20000);
    bool askedTwice = false;
    for (const QJsonValue& socket : run.mediaSockets())
        askedTwice |= socket.toObject().value("via") == "media" && socket.toObject().value("streamRequests") == 2;
    QVERIFY(askedTwice);
    QCOMPARE(run.logLines("wash begin ").size(), 1);
}

void tst_ViewerStream::leavesOnStopSignal_data()
{
    QTest::addColumn<bool>("stopHangs");  // kv-sim holds the stop's reply; a second signal follows
    QTest::newRow("SIGTERM") << false;
    QTest::newRow("SIGTERM twice, the stop hanging") << true;
}

void tst_ViewerStream::leavesOnStopSignal()
{
    QFETCH(bool, stopHangs);
    ViewerRun run;
    QVERIFY2(run.startSim(), qPrintable(run.error()));
    QVERIFY2(run.startViewer(), qPrintable(run.error()));
    QTRY_COMPARE_WITH_TIMEOUT(run.mediaSockets().size(), 2, 20000);
    const qint64 since = run.requestMark();
    if (stopHangs)
        QVERIFY(run.sim().addFault({{"route", "websocket/stop"}, {"hold", 1}}));

    ::kill(pid_t(run.viewer().processId()), SIGTERM);
    if (stopHangs) {
        QTRY_COMPARE_WITH_TIMEOUT(run.sim().requests("websocket/stop", since).size(), 1, 10000);
        ::kill(pid_t(run.viewer().processId()), SIGTERM);
        QVERIFY(run.viewer().waitForFinished(3000));
        QCOMPARE(run.viewer().exitStatus(), QProcess::CrashExit);
        QCOMPARE(run.viewer().exitCode(), SIGTERM);
        run.sim().release();
        return;
    }
    QVERIFY(run.viewer().waitForFinished(20000));
    QCOMPARE(run.viewer().exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.viewer().exitCode(), 0);
    // As from its ×: the stream stopped at the backend, then both sockets closed, without a notice.
    const QJsonArray stops = run.sim().requests("websocket/stop", since);
    QCOMPARE(stops.size(), 1);
    QCOMPARE(kvtest::recordedValue(stops.first().toObject(), "sbid"), run.sbid());
    QTRY_VERIFY_WITH_TIMEOUT(run.mediaSockets().isEmpty(), 10000);
    QCOMPARE(run.logLines("ms stop signal 15: closing the window").size(), 1);
    const QByteArray end = run.logAfter("ms websocket/stop http 200 ");
    QVERIFY2(end.contains("ms media ws closed\n") && end.contains("ms ctl ws closed\n"), run.log().constData());
    QVERIFY2(run.logLines("session taken").isEmpty(), run.log().constData());
}

QTEST_GUILESS_MAIN(tst_ViewerStream)
#include "tst_viewer_stream.moc"
