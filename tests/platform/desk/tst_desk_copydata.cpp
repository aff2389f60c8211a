// Synchronous copy-data between processes: answers, payloads, sends crossing each other, and a
// receiver that does not answer.
#include "peer_payload.h"
#include "peer_process.h"
#include "test_window.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace kv::desk;

namespace {

// The peer's last "copy" event split into: to, from, tag, payload (as payloadText), sender pid.
struct PeerCopy {
    Handle to = 0;
    Handle from = 0;
    Tag tag = 0;
    QString payload;
    qint64 senderPid = 0;
};

// Walks from the newest event to the oldest, so the latest copy wins. Without a copy event the
// result is all zeros with an empty payload.
PeerCopy lastCopy(const QStringList& events)
{
    for (auto event = events.crbegin(); event != events.crend(); ++event) {
        // value() yields an empty string past the end of the list, so a short event line turns
        // into zeros instead of failing an assertion.
        const QStringList fields = event->split(' ');
        if (fields.value(0) != "copy")
            continue;
        return {fields.value(1).toULongLong(), fields.value(2).toULongLong(), fields.value(3).toULongLong(),
                fields.value(4), fields.value(5).toLongLong()};
    }
    return {};
}

}  // namespace

class tst_DeskCopyData : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the loop is attached before a window is
    // registered.
    void initTestCase() { attachEventLoop(); }
    void answerComesBack_data();
    void answerComesBack();
    void peerSendsToThisProcess();
    void sendFromInsideAHandlerDoesNotDeadlock();
    void sendsCrossingEachOtherComplete();
    void ownWindow_data();
    void ownWindow();
    void hungReceiverTimesOut();
    void notTaken();
};

void tst_DeskCopyData::answerComesBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("answer");
    QTest::newRow("relay state") << QByteArray(R"({"on":1,"relay_id":"r-1","relay_url":"wss://relay/x"})") << qint64(0);
    QTest::newRow("empty") << QByteArray() << qint64(1);
    // The explicit length keeps the two trailing zero bytes, which a plain C string would lose: 11
    // characters of JSON, one line feed and two zeros make 14.
    QTest::newRow("zero bytes and line feeds") << QByteArray("{\"cmd\":\"x\"}\n\0\0", 14) << qint64(-7);
    QTest::newRow("several packets long") << QByteArray(300 * 1024, 'q') << qint64(1);
}

void tst_DeskCopyData::answerComesBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, answer);
    TestWindow shell("KvPcShellTest", "Vantorin");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    // The answer has to be set beforehand, because the send below blocks until the peer has
    // answered.
    QCOMPARE(peer.command(QString("answer %1").arg(answer)), QString("ok"));

    // The sender handle 0 names no window, which is accepted and shows up as from 0 in the peer's
    // event. Comparing optionals keeps an answer of 0 apart from nullopt, which means that no
    // answer came.
    QCOMPARE(sendCopyData(0, cast, kCastTag, bytes.toStdString()), std::optional<std::int64_t>(answer));
    // The returned answer does not yet show that the peer's event line has been read here, so wait
    // for it.
    QVERIFY(peer.waitForEvents(1));
    const PeerCopy copy = lastCopy(peer.events());
    QCOMPARE(copy.to, cast);
    QCOMPARE(copy.from, Handle(0));
    QCOMPARE(copy.tag, kCastTag);
    QCOMPARE(copy.payload, payloadText(bytes));
    QCOMPARE(copy.senderPid, qint64(::getpid()));
}

void tst_DeskCopyData::peerSendsToThisProcess()
{
    TestWindow shell("KvPcShellTest", "Vantorin");
    shell.answer = 1;
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    const QByteArray command = R"({"cmd":"cast_ready","sbid":"b"})";
    // The 1 in "sent 1" is shell.answer, so the callback has already run when command() returns
    // and copies can be read without further waiting.
    QCOMPARE(peer.command(
                 QString("send %1 %2 %3 %4").arg(cast).arg(shell.handle).arg(kCastTag).arg(PeerProcess::hex(command))),
             QString("sent 1"));
    QCOMPARE(shell.copies.size(), size_t(1));
    QCOMPARE(shell.copies[0].from, cast);
    QCOMPARE(shell.copies[0].to, shell.handle);
    QCOMPARE(shell.copies[0].tag, kCastTag);
    QCOMPARE(QByteArray::fromStdString(shell.copies[0].bytes), command);
}

void tst_DeskCopyData::sendFromInsideAHandlerDoesNotDeadlock()
{
    // The peer answers our send only after its own send to us has been answered: we must serve
    // it while we wait.
    TestWindow shell("KvPcShellTest", "Vantorin");
    shell.answer = 5;
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    QCOMPARE(peer.command(QString("bounce %1").arg(shell.handle)), QString("ok"));

    // The nested exchange ends first: shell answers 5 to "bounced:ping", and only then does the
    // peer answer 1 to "ping".
    QCOMPARE(sendCopyData(shell.handle, cast, kCastTag, "ping"), std::optional<std::int64_t>(1));
    QCOMPARE(shell.copies.size(), size_t(1));
    QCOMPARE(shell.copies[0].bytes, std::string("bounced:ping"));
    QCOMPARE(shell.copies[0].from, cast);
    // The last of the two events carries the 5 that shell gave to the nested send.
    QVERIFY(peer.waitForEvents(2));
    QCOMPARE(peer.events().last(), QString("bounced 5"));
}

void tst_DeskCopyData::sendsCrossingEachOtherComplete()
{
    TestWindow shell("KvPcShellTest", "Vantorin");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    // Held still, the peer takes its command and our send together once it runs again: both
    // sides then wait on each other's answer at the same moment.
    peer.stop();
    // Uses write() and not command(), since a stopped peer cannot reply yet. The reply is fetched
    // by nextAnswer() once both sends are through.
    peer.write(
        QString("send %1 %2 %3 %4").arg(cast).arg(shell.handle).arg(kCastTag).arg(PeerProcess::hex("from peer")));
    peer.resume();
    // While this call waits for its own answer it also has to serve the peer's send, otherwise
    // both sides would wait until the timeout.
    const std::optional<std::int64_t> answer = sendCopyData(shell.handle, cast, kCastTag, "from test");
    QCOMPARE(answer, std::optional<std::int64_t>(1));
    QCOMPARE(peer.nextAnswer(), QString("sent 1"));
    QCOMPARE(shell.copies.size(), size_t(1));
    QCOMPARE(shell.copies[0].bytes, std::string("from peer"));
    QVERIFY(peer.waitForEvents(1));
    QCOMPARE(lastCopy(peer.events()).payload, payloadText("from test"));
}

void tst_DeskCopyData::ownWindow_data()
{
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("delivery thread") << false;
    QTest::newRow("worker thread") << true;
}

void tst_DeskCopyData::ownWindow()
{
    QFETCH(bool, fromWorker);
    TestWindow window("KvPcCast", "iPhone(a)");
    window.answer = 9;
    std::optional<std::int64_t> answer;
    if (fromWorker) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            answer = sendCopyData(window.handle, window.handle, kCastTag, "self");
            done = true;
        });
        // QTRY_VERIFY keeps processing events while it waits. Joining straight away would block
        // the thread that delivers to the window, and the worker would wait for an answer that
        // cannot come.
        QTRY_VERIFY(done.load());
        worker.join();
    } else {
        answer = sendCopyData(window.handle, window.handle, kCastTag, "self");
    }
    // The worker writes answer before it sets done and is joined before this read, so the plain
    // optional needs no lock.
    QCOMPARE(answer, std::optional<std::int64_t>(9));
    QCOMPARE(window.copies.size(), size_t(1));
    QCOMPARE(window.copies[0].sender.pid, ::getpid());
}

void tst_DeskCopyData::hungReceiverTimesOut()
{
    TestWindow shell("KvPcShellTest", "Vantorin");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    // A stopped process still exists and keeps its window, so the send is accepted and runs into
    // the timeout instead of being turned down at once.
    peer.stop();
    // The expectation must be registered before the send; the test also fails if the warning does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("copy-data to window .* not answered within 300 ms"));
    QCOMPARE(sendCopyData(shell.handle, cast, kCastTag, "late", std::chrono::milliseconds(300)), std::nullopt);

    // Woken up, it handles the stale message, finds nobody waiting, and goes on serving.
    peer.resume();
    QVERIFY(peer.waitForEvents(1));
    QCOMPARE(lastCopy(peer.events()).payload, payloadText("late"));
    // A second send after the timeout shows that messages and answers still pass in both
    // directions.
    QCOMPARE(sendCopyData(shell.handle, cast, kCastTag, "again"), std::optional<std::int64_t>(1));
}

void tst_DeskCopyData::notTaken()
{
    QCOMPARE(sendCopyData(0, 0, kCastTag, "x"), std::nullopt);
    // The shift binds before the or, so this is the pid followed by 20 set bits: pid 1000 gives
    // 1049624575. The process is alive, but no window of it has this handle.
    QCOMPARE(sendCopyData(0, Handle(::getpid()) << 20 | 0xFFFFF, kCastTag, "x"), std::nullopt);
    // A window without a copy-data handler answers like the default window procedure.
    const Handle plain = registerWindow({"KvPcShellTest", "plain", true, 0}, {});
    // The window exists, so the result is an answer of 0 and not nullopt.
    QCOMPARE(sendCopyData(0, plain, kCastTag, "x"), std::optional<std::int64_t>(0));
    unregisterWindow(plain);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("larger than"));
    TestWindow window("KvPcCast", "iPhone(a)");
    // 16u << 20 is 16777216, so the payload is one byte over 16 MiB. It is turned down before
    // delivery, which is why the window records nothing.
    QCOMPARE(sendCopyData(0, window.handle, kCastTag, std::string((16u << 20) + 1, 'x')), std::nullopt);
    QVERIFY(window.copies.empty());
}

QTEST_GUILESS_MAIN(tst_DeskCopyData)
#include "tst_desk_copydata.moc"
