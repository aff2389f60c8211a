// Stream restarts in this process: where a switch moves to, the refusal while group sync is on,
// and the operations skipped while another one runs (nothing sent, the busy flag untouched).
#include "box_watcher.h"
#include "cast/session/cast_state.h"
#include "cast/session/group_sync.h"
#include "cast/session/stream_restart.h"
#include "cast/video/framequeue.h"
#include "sim_process.h"

#include <QtTest>

using namespace kvcast;
using kvtest::SimProcess;

// Checks the decisions StreamRestarts makes before it touches a stream, so no restart runs to its
// end here. The restart tests build the object around their own busy and firstFrame flags, set
// them beforehand and read them back afterwards. The config, the window and the simulator are set
// up once for all. No test may send a request, so the simulator's record has to stay empty from
// the set-up onwards.
class tst_StreamRestart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void switchTarget_data();
    void switchTarget();
    void switchRefusedWhileSynced();
    void skippedWhileAnotherRuns();

private:
    std::unique_ptr<SimProcess> m_sim;
    kv::win::Hwnd m_window = 0;
};

void tst_StreamRestart::initTestCase()
{
    int argc = 0;
    kv::win::startup(argc, nullptr);
    running = true;
    m_sim = std::make_unique<SimProcess>(kvtest::SimOptions{.staff = {{"ops", "pw-ops"}}, .devices = 3});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    CastConfig& config = castConfig();
    config.apiBase = m_sim->adminBase().toStdString();
    config.token = m_sim->staffToken("ops", "pw-ops").toStdString();
    config.sbid = "1";
    // Drops what was recorded during set-up, since later tests expect no requests at all.
    QVERIFY(m_sim->reset());
    kv::win::registerClass({.name = "RestartOwner", .proc = kv::win::defWindowProc});
    m_window = kv::win::createWindow(0, "RestartOwner", "iPhone(1)", kv::win::WS_POPUP | kv::win::WS_VISIBLE, 0, 0, 390,
                                     640, 0, 0, nullptr);
    QVERIFY(m_window);
}

void tst_StreamRestart::switchTarget_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("target");
    const QStringList three{"11", "22", "33"};
    QTest::newRow("next") << three << "11" << 1 << 1;
    QTest::newRow("next on the last wraps to the first") << three << "33" << 1 << 0;
    QTest::newRow("previous on the first wraps to the last") << three << "11" << -1 << 2;
    // An unknown current id gives the same results as the first position: next leads to index 1,
    // and previous wraps around to index 2 of three.
    QTest::newRow("missing current, next: the second") << three << "99" << 1 << 1;
    QTest::newRow("missing current, previous: the last") << three << "99" << -1 << 2;
    // With a single entry the next one is the same device again, index 0.
    QTest::newRow("one device stays") << QStringList{"11"} << "11" << 1 << 0;
}

void tst_StreamRestart::switchTarget()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, current);
    QFETCH(int, direction);
    QFETCH(int, target);
    std::vector<std::string> list;
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    // Qualified because the test method of the same name hides the function inside this class.
    QCOMPARE(int(kvcast::switchTarget(list, current.toStdString(), direction)), target);
}

void tst_StreamRestart::switchRefusedWhileSynced()
{
    FrameQueue queue(running);
    CastSessions sessions(queue, running, {});
    // busy starts out false, so the refusal can only come from group sync and not from another
    // operation.
    std::atomic<bool> busy{false}, firstFrame{true};
    StreamRestarts restarts({queue, sessions, busy, firstFrame, running, {}, [] {}});
    kvtest::BoxWatcher boxes;
    // The answer is arranged before the call, because the box comes up while switchDevice is still
    // running.
    boxes.answerNext(QMessageBox::Ok);
    takeGroupSync(true);
    restarts.switchDevice(m_window, 1);
    // Group sync is shared by the whole process. It is released before the checks, as a failing
    // check leaves the function and would keep it on for the next test.
    takeGroupSync(false);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().text, "同步开着时不能换这一路画面");
    QCOMPARE(boxes.shown.first().title, "云机");
    QVERIFY(!busy);
    QVERIFY(firstFrame);
    QVERIFY(m_sim->requests().isEmpty());
}

void tst_StreamRestart::skippedWhileAnotherRuns()
{
    FrameQueue queue(running);
    CastSessions sessions(queue, running, {});
    // A busy flag set from the start plays the part of another operation in progress.
    std::atomic<bool> busy{true}, firstFrame{true};
    StreamRestarts restarts({queue, sessions, busy, firstFrame, running, {}, [] {}});
    restarts.setQuality(m_window, 2);
    restarts.switchDevice(m_window, -1);
    restarts.reconnect(m_window);
    // A zero wait succeeds although busy is set: the test set that flag, and the three skipped
    // calls left nothing running.
    QVERIFY(restarts.waitIdle(std::chrono::milliseconds(0)));
    QVERIFY(busy);
    // Level 1 is the starting value, so the requested 2 was not even remembered.
    QCOMPARE(restarts.qualityLevel(), 1);
    QVERIFY(firstFrame);
    QVERIFY(m_sim->requests().isEmpty());
}

QTEST_MAIN(tst_StreamRestart)
#include "tst_stream_restart.moc"
