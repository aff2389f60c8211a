// Posted messages and raise requests: order, a receiver that does not keep up, and the raise record
// with its bound.
#include "peer_process.h"
#include "platform/desk/raise_log.h"
#include "test_window.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace kv::desk;

namespace {

constexpr std::uint32_t kPeerTouch = 0x800B;

// The wParam values of the peer's "post" events, in arrival order.
std::vector<std::uint64_t> postedWParams(const QStringList& events)
{
    std::vector<std::uint64_t> values;
    for (const QString& event : events) {
        // An event reads "post to message wParam lParam pid", so wParam is the field at index 3.
        const QStringList fields = event.split(' ');
        if (fields.value(0) == "post")
            values.push_back(fields.value(3).toULongLong());
    }
    return values;
}

// The same view of messages recorded in this process, so that either side can be compared with
// sequence().
std::vector<std::uint64_t> postedWParams(const std::vector<PostedMessage>& posts)
{
    std::vector<std::uint64_t> values;
    for (const PostedMessage& message : posts)
        values.push_back(message.wParam);
    return values;
}

// Counts up from zero: sequence(3) is 0, 1, 2, and sequence(0) is empty.
std::vector<std::uint64_t> sequence(std::uint64_t count)
{
    std::vector<std::uint64_t> values(count);
    for (std::uint64_t index = 0; index < count; ++index)
        values[index] = index;
    return values;
}

}  // namespace

class tst_DeskPost : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { attachEventLoop(); }
    void arriveInOrderBetweenProcesses_data();
    void arriveInOrderBetweenProcesses();
    void arriveInOrderFromWorkerThreads();
    void slowReceiverLosesMessagesWithoutBlockingTheSender_data();
    void slowReceiverLosesMessagesWithoutBlockingTheSender();
    void raiseRequestsReachTheOwnerAndAreRecorded();
    void raiseRecordKeepsTheNewest();
    void notAWindow();
};

void tst_DeskPost::arriveInOrderBetweenProcesses_data()
{
    QTest::addColumn<bool>("toPeer");
    QTest::newRow("peer to this process") << false;
    QTest::newRow("this process to peer") << true;
}

void tst_DeskPost::arriveInOrderBetweenProcesses()
{
    QFETCH(bool, toPeer);
    // Fewer than a socket holds, so that none is lost however the two processes are scheduled.
    constexpr int kCount = 200;
    TestWindow local("KvPcCast", "iPhone(a)");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle remote = peer.registerWindow("KvPcCast", "iPhone(b)");

    if (toPeer) {
        for (int index = 0; index < kCount; ++index)
            QVERIFY(post(remote, kPeerTouch, std::uint64_t(index), (100 << 16) | 200));
        QVERIFY(peer.waitForEvents(kCount));
        // Comparing the whole list catches lost, doubled and reordered messages alike.
        QCOMPARE(postedWParams(peer.events()), sequence(kCount));
        // (100 << 16) | 200 is 6553800, the lParam given to each post above; the first event
        // carries wParam 0.
        QCOMPARE(peer.events().first(),
                 QString("post %1 %2 0 %3 %4").arg(remote).arg(kPeerTouch).arg((100 << 16) | 200).arg(::getpid()));
    } else {
        // The peer sends all 200 messages for one command and counts wParam up from the 0 given
        // here. The negative lParam checks that the sign survives the trip.
        QCOMPARE(peer.command(QString("post %1 %2 0 -5 %3").arg(local.handle).arg(kPeerTouch).arg(kCount)),
                 QString("posted %1").arg(kCount));
        // The reply counts messages taken, not delivered, so the loop has to run until they have
        // arrived.
        QTRY_COMPARE(local.posts.size(), size_t(kCount));
        for (int index = 0; index < kCount; ++index) {
            QCOMPARE(local.posts[index].wParam, std::uint64_t(index));
            QCOMPARE(local.posts[index].lParam, std::int64_t(-5));
            QCOMPARE(local.posts[index].message, kPeerTouch);
            QCOMPARE(local.posts[index].to, local.handle);
            QCOMPARE(local.posts[index].sender.pid, pid_t(peer.pid()));
        }
    }
}

void tst_DeskPost::arriveInOrderFromWorkerThreads()
{
    // Worker threads post to their own main window and retitle it, as the viewer's threads do.
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    TestWindow window("KvPcCast", "iPhone(a)");
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value, because the loop variable changes while the
        // workers run; the rest is shared by reference and outlives them.
        workers.emplace_back([&, thread] {
            for (int index = 0; index < kEach; ++index) {
                // The thread number sits above the low 16 bits and the index within them: thread 2
                // with index 7 gives 0x20007. The index stays below 300, so it cannot spill into
                // the thread number.
                post(window.handle, 0x8009, std::uint64_t(thread) << 16 | std::uint64_t(index), 0);
                // Retitles at index 0, 50, 100 and so on up to 250, six times per thread, so title
                // changes run in between the posts.
                if (index % 50 == 0)
                    setTitle(window.handle, "iPhone(" + std::to_string(thread) + ")");
            }
            ++finished;
        });
    }
    // Waiting this way keeps the event loop running, so posts are delivered while the workers are
    // still sending. Joining comes afterwards.
    QTRY_COMPARE(finished.load(), kThreads);
    for (std::thread& worker : workers)
        worker.join();
    QTRY_COMPARE(window.posts.size(), size_t(kThreads * kEach));
    // Holds the index expected next from each thread. Messages of different threads may interleave
    // freely; only the order within one thread is fixed.
    std::vector<int> next(kThreads, 0);
    for (const PostedMessage& message : window.posts) {
        const int thread = int(message.wParam >> 16);
        QCOMPARE(int(message.wParam & 0xFFFF), next[size_t(thread)]++);
        QCOMPARE(message.sender.pid, ::getpid());
    }
    // Which thread set the title last is open, so only the common beginning is checked.
    QVERIFY(QString::fromStdString(windowTitle(window.handle).value()).startsWith("iPhone("));
}

void tst_DeskPost::slowReceiverLosesMessagesWithoutBlockingTheSender_data()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("stopped process") << true;
    QTest::newRow("own window, loop not run") << false;
}

void tst_DeskPost::slowReceiverLosesMessagesWithoutBlockingTheSender()
{
    QFETCH(bool, remote);
    PeerProcess peer;
    QVERIFY(peer.start());
    TestWindow local("KvPcCast", "iPhone(a)");
    const Handle target = remote ? peer.registerWindow("KvPcCast", "iPhone(b)") : local.handle;
    // Evaluated anew at each call, so the retrying comparisons below see messages that have
    // arrived in the meantime.
    const auto received = [&] { return remote ? postedWParams(peer.events()) : postedWParams(local.posts); };
    if (remote)
        peer.stop();
    // One warning is expected, because the loop below ends at the first post that is refused.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("message queue .*full: message dropped"));
    // Serves as both the count and the next wParam: if the post with wParam 500 is refused, the
    // 500 messages 0 to 499 were taken.
    std::uint64_t taken = 0;
    // The upper bound ends the loop even if no post is ever refused; the check after it then
    // fails.
    while (taken < 1'000'000 && post(target, kPeerTouch, taken, 0))
        ++taken;
    QVERIFY(taken > 0);
    QVERIFY(taken < 1'000'000);
    // The queue of an own window takes exactly 10000 messages while the loop is not running. For
    // another process the number is left open.
    if (!remote)
        QCOMPARE(taken, std::uint64_t(10000));
    if (remote)
        peer.resume();
    // For the own window this is the first time the event loop runs, so delivery starts here; the
    // peer starts catching up after resume().
    QTRY_COMPARE(received().size(), taken);
    // Only the refused message is lost: everything that was taken arrives, once and in order.
    QCOMPARE(received(), sequence(taken));

    // Once it has caught up the receiver takes messages again.
    QVERIFY(post(target, kPeerTouch, 4242, 0));
    QTRY_COMPARE(received().size(), taken + 1);
    QCOMPARE(received().back(), std::uint64_t(4242));
}

void tst_DeskPost::raiseRequestsReachTheOwnerAndAreRecorded()
{
    TestWindow shell("KvPcShellTest", "Vantorin");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    // The record may already hold entries, so the checks below count from its present size.
    const std::size_t before = raiseLog().size();

    const std::uint32_t castFlags = RaiseRestore | RaiseShow | RaiseToTop | RaiseForeground;
    QVERIFY(requestRaise(cast, castFlags));
    QVERIFY(peer.waitForEvents(1));
    QCOMPARE(peer.events().first(), QString("raise %1 %2 %3").arg(cast).arg(castFlags).arg(::getpid()));

    QCOMPARE(peer.command(QString("raise %1 %2").arg(shell.handle).arg(RaiseToTop | RaiseForeground)),
             QString("raised 1"));
    QTRY_COMPARE(shell.raises.size(), size_t(1));
    QCOMPARE(shell.raises[0].flags, std::uint32_t(RaiseToTop | RaiseForeground));
    QCOMPARE(shell.raises[0].sender.pid, pid_t(peer.pid()));

    // The peer's own request shows up here as well, so the record is shared between the processes.
    // Both requests are in the order they were made, each with sender and owner.
    const std::vector<RaiseRecord> log = raiseLog();
    QCOMPARE(log.size(), before + 2);
    QCOMPARE(log[before].window, cast);
    QCOMPARE(log[before].flags, castFlags);
    QCOMPARE(log[before].senderPid, ::getpid());
    QCOMPARE(log[before].ownerPid, pid_t(peer.pid()));
    QCOMPARE(log[before + 1].window, shell.handle);
    QCOMPARE(log[before + 1].ownerPid, ::getpid());
}

// Two writers at once, each on its own file description as two processes would be: the record stays
// small, keeps at least the newest records, and loses none of them to a trim running beside a write.
void tst_DeskPost::raiseRecordKeepsTheNewest()
{
    QTemporaryDir directory;
    const std::string path = directory.path().toStdString();
    constexpr std::uint32_t kEach = 3000;
    constexpr Handle kWindow = 0xFFFF'FFFF'FFFF'0000;  // as long as handles get
    // The index is stored as the flags and the writer's number as the sender pid, so that each
    // record tells later who wrote it and in which place.
    const auto write = [&path](pid_t writer) {
        for (std::uint32_t index = 0; index < kEach; ++index)
            detail::appendRaiseRecord(path, {kWindow + Handle(writer), index, writer, 1});
    };
    std::thread first(write, 1), second(write, 2);
    first.join();
    second.join();

    const std::vector<RaiseRecord> records = detail::readRaiseRecords(path);
    // 6000 records are written in all. What remains must lie between kRaiseRecordsKept and 999,
    // which leaves room for trimming only now and then.
    QVERIFY(records.size() >= detail::kRaiseRecordsKept);
    QVERIFY2(records.size() < 1000, qPrintable(QString::number(records.size())));
    // Whichever writer finishes last, its final record has index 2999, so this holds for both
    // outcomes.
    QCOMPARE(records.back().flags, kEach - 1);
    for (pid_t writer : {1, 2}) {
        std::vector<std::uint32_t> indices;
        for (const RaiseRecord& record : records)
            if (record.senderPid == writer) {
                QCOMPARE(record.window, kWindow + Handle(writer));
                indices.push_back(record.flags);
            }
        // A trim may drop the oldest records, but what is left of a writer must be without gaps:
        // 2500, 2501, 2502 passes, 2500, 2502 does not. A writer with fewer than two records left
        // has nothing to compare.
        for (std::size_t i = 1; i < indices.size(); ++i)
            QCOMPARE(indices[i], indices[i - 1] + 1);
    }
    // Hidden files are listed too, so a temporary or lock file left beside the record would fail
    // the test.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"raise.log"});
}

void tst_DeskPost::notAWindow()
{
    QVERIFY(!post(0, kPeerTouch, 0, 0));
    // A handle built from this live process's pid but belonging to no window is turned down just
    // like 0.
    QVERIFY(!post(Handle(::getpid()) << 20 | 0xFFFFF, kPeerTouch, 0, 0));
    QVERIFY(!requestRaise(0, RaiseShow));
}

QTEST_GUILESS_MAIN(tst_DeskPost)
#include "tst_desk_post.moc"
