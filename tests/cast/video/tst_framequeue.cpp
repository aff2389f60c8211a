// The frame queue: key detection, FIFO order, release at the first fresh IDR with its parameter
// sets, the bounds that drop up to the next key unit, and waking.
#include "cast/video/framequeue.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace kvcast;

namespace {

using Bytes = std::vector<std::uint8_t>;

// One packet per letter: P non-IDR slice, S SPS, A PPS, I IDR slice, K SPS+PPS+IDR in one unit.
Bytes packetFor(char kind)
{
    // The low five bits of the byte after a start code give the NAL type: 0x67 is 7, 0x68 is 8,
    // 0x65 is 5 and 0x41 is 1. Sizes matter as well as types: K is 18 bytes and the other packets
    // are 8, and the byte limits in the bounds and clear tests are worked out from these, so a
    // changed length moves their results.
    switch (kind) {
    case 'S':
        return {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1f};
    case 'A':
        return {0, 0, 0, 1, 0x68, 0xce, 0x3c, 0x80};
    case 'I':
        return {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};
    case 'K':
        // The third start code has three bytes while the first two have four, so the IDR is found
        // only if both forms are recognised inside one packet.
        return {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xce, 0, 0, 1, 0x65, 0x88, 0x84};
    default:
        return {0, 0, 0, 1, 0x41, 0x9a, 0x02, 0x00};
    }
}

// Pushes the letters; a '|' marks everything pushed so far as stale.
void pushAll(FrameQueue& queue, const QString& kinds)
{
    for (const QChar kind : kinds) {
        if (kind == QLatin1Char('|'))
            queue.markNewestAsStale();
        else if (kind != QLatin1Char(' '))
            queue.pushPacket(packetFor(char(kind.toLatin1())));
    }
}

// Pops until nothing is released. Only the first pop may resume; each reports what is left.
struct Drained {
    // Sequence numbers in the order they were released.
    QList<int> seqs;
    int firstDropped = 0;
    bool firstResumed = false;
    // Turns false if a later pop reports a resume, or if a pop's queued count differs from the
    // queue's size after it.
    bool consistent = true;
};

Drained popAll(FrameQueue& queue)
{
    Drained drained;
    for (;;) {
        // A zero timeout keeps this from blocking when the queue is empty or is holding its
        // packets back for an IDR.
        const FrameQueue::Popped popped = queue.popPacket(std::chrono::milliseconds(0));
        if (!popped.ok)
            return drained;
        if (drained.seqs.isEmpty()) {
            drained.firstDropped = popped.dropped;
            drained.firstResumed = popped.resumed;
        } else if (popped.resumed) {
            drained.consistent = false;
        }
        // The two counts can be compared without a race because no other thread touches the queue
        // in the tests that use this.
        if (popped.queued != queue.size())
            drained.consistent = false;
        drained.seqs.append(int(popped.packet.seq));
    }
}

}  // namespace

class tst_FrameQueue : public QObject {
    Q_OBJECT
private slots:
    void keyTest_data();
    void keyTest();
    void release_data();
    void release();
    void bounds_data();
    void bounds();
    void overflowWithoutKeyWaitsForIdr();
    void clearEmpties();
    void stopWakesAWaitingPop();

private:
    // Shared by the tests that never stop their queue, so it must stay true; the stop test brings
    // its own flag.
    std::atomic<bool> running{true};
};

void tst_FrameQueue::keyTest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("key");
    // Narrower than key: an SPS alone makes a packet a key but not an IDR.
    QTest::addColumn<bool>("idr");

    // The explicit lengths are needed because the data contains zero bytes, at which a plain C
    // string would end.
    QTest::newRow("idr, 4-byte start code") << QByteArray("\x00\x00\x00\x01\x65\x88", 6) << true << true;
    QTest::newRow("sps, 3-byte start code") << QByteArray("\x00\x00\x01\x67\x42", 5) << true << false;
    QTest::newRow("pps alone") << QByteArray("\x00\x00\x00\x01\x68\xce", 6) << false << false;
    QTest::newRow("non-idr slice") << QByteArray("\x00\x00\x00\x01\x41\x9a", 6) << false << false;
    QTest::newRow("delimiter then idr") << QByteArray("\x00\x00\x00\x01\x09\xf0\x00\x00\x01\x65\x88", 11) << true
                                        << true;
    // 0x25 differs from 0x65 in its upper bits, but both give 5 under the mask 0x1f.
    QTest::newRow("type from the low five bits") << QByteArray("\x00\x00\x01\x25\x88", 5) << true << true;
    // No byte follows the start code, so there is no type to read; the leading 0x41 has no start
    // code before it and does not count either.
    QTest::newRow("start code ends the unit") << QByteArray("\x41\x00\x00\x01", 4) << false << false;
    QTest::newRow("three bytes hold nothing") << QByteArray("\x00\x01\x65", 3) << false << false;
    QTest::newRow("emulation prevention is no start code")
        << QByteArray("\x00\x00\x03\x01\x65\x88", 6) << false << false;
}

void tst_FrameQueue::keyTest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, key);
    QFETCH(bool, idr);

    FrameQueue queue(running);
    const FrameQueue::Pushed pushed = queue.pushPacket(Bytes(bytes.begin(), bytes.end()));
    QCOMPARE(pushed.key, key);
    QCOMPARE(pushed.seq, std::uint64_t(1));
    const FrameQueue::Popped popped = queue.popPacket(std::chrono::milliseconds(0));
    QVERIFY(popped.ok);
    QCOMPARE(popped.packet.key, key);
    QCOMPARE(popped.packet.hasNal(kNalIdr), idr);
    QCOMPARE(popped.packet.bytes, Bytes(bytes.begin(), bytes.end()));
}

void tst_FrameQueue::release_data()
{
    QTest::addColumn<bool>("awaitIdr");
    QTest::addColumn<QString>("packets");
    QTest::addColumn<QList<int>>("popped");
    QTest::addColumn<int>("dropped");

    QTest::newRow("in arrival order") << false << "P P S P" << QList<int>{1, 2, 3, 4} << 0;
    QTest::newRow("parameter sets before the idr are kept") << true << "P S A I P" << QList<int>{2, 3, 4, 5} << 1;
    QTest::newRow("stale parameter sets are dropped") << true << "P S A | I P" << QList<int>{4, 5} << 3;
    QTest::newRow("no idr yet releases nothing") << true << "P S A P" << QList<int>{} << 0;
    QTest::newRow("a stale idr does not count") << true << "I | P I P" << QList<int>{3, 4} << 2;
    QTest::newRow("parameter sets in the idr unit") << true << "P P K P" << QList<int>{3, 4} << 2;
    // Going back from I (4), A (3) is kept and P (2) ends the walk, so S (1) is lost although it
    // is a parameter set: two dropped.
    QTest::newRow("the walk stops at a slice") << true << "S P A I" << QList<int>{3, 4} << 2;
}

void tst_FrameQueue::release()
{
    QFETCH(bool, awaitIdr);
    QFETCH(QString, packets);
    QFETCH(QList<int>, popped);
    QFETCH(int, dropped);

    FrameQueue queue(running);
    if (awaitIdr)
        QCOMPARE(queue.beginAwaitIdr(), std::size_t(0));
    pushAll(queue, packets);
    const Drained drained = popAll(queue);
    QVERIFY(drained.consistent);
    QCOMPARE(drained.seqs, popped);
    // With nothing released the drop and resume fields were never filled in, so the checks are on
    // what the queue still holds. Spaces plus one equals the number of packets only for a row
    // without '|': "P S A P" gives 3 + 1 = 4.
    if (popped.isEmpty()) {
        QVERIFY(queue.awaitingIdr());
        QCOMPARE(queue.size(), std::size_t(packets.count(QLatin1Char(' ')) + 1));
        return;
    }
    QCOMPARE(drained.firstDropped, dropped);
    QCOMPARE(drained.firstResumed, awaitIdr);
    QVERIFY(!queue.awaitingIdr());
}

void tst_FrameQueue::bounds_data()
{
    QTest::addColumn<int>("maxPackets");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("packets");
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<int>("dropped");

    QTest::newRow("within bounds") << 4 << 1000 << "I P P P" << QList<int>{1, 2, 3, 4} << 0;
    // The fifth packet exceeds four, and packets 1 to 3 go because the next key after the oldest
    // is the SPS, packet 4.
    QTest::newRow("count: dropped up to the next key") << 4 << 1000 << "I P P S P" << QList<int>{4, 5} << 3;
    QTest::newRow("count: the oldest goes even when it is a key") << 3 << 1000 << "I I P P" << QList<int>{2, 3, 4} << 1;
    // Four 8-byte packets make 32 bytes; K brings that to 50, over 40. Dropping the first four
    // leaves 18, and the last P makes 26.
    QTest::newRow("bytes: dropped up to the next key") << 100 << 40 << "I P P P K P" << QList<int>{5, 6} << 4;
}

void tst_FrameQueue::bounds()
{
    QFETCH(int, maxPackets);
    QFETCH(int, maxBytes);
    QFETCH(QString, packets);
    QFETCH(QList<int>, left);
    QFETCH(int, dropped);

    FrameQueue queue(running, QueueLimits{std::size_t(maxBytes), std::size_t(maxPackets)});
    pushAll(queue, packets);
    QCOMPARE(queue.size(), std::size_t(left.size()));
    // The first pop is made by hand because popAll does not keep the overflow count or the key
    // request.
    const FrameQueue::Popped first = queue.popPacket(std::chrono::milliseconds(0));
    QCOMPARE(first.overflowDropped, std::size_t(dropped));
    QVERIFY(!first.needKey);
    QVERIFY(first.ok);
    QCOMPARE(int(first.packet.seq), left.first());
    QCOMPARE(popAll(queue).seqs, left.mid(1));
}

void tst_FrameQueue::overflowWithoutKeyWaitsForIdr()
{
    FrameQueue queue(running, QueueLimits{1000, 3});
    pushAll(queue, "I P P P");
    // Nothing decodable is left: the queue waits for an IDR and asks once for a key frame.
    QCOMPARE(queue.size(), std::size_t(0));
    QVERIFY(queue.awaitingIdr());
    FrameQueue::Popped popped = queue.popPacket(std::chrono::milliseconds(0));
    QVERIFY(!popped.ok);
    QCOMPARE(popped.overflowDropped, std::size_t(4));
    QVERIFY(popped.needKey);
    // Both reports are cleared once a pop has delivered them, even though that pop released no
    // packet.
    popped = queue.popPacket(std::chrono::milliseconds(0));
    QVERIFY(!popped.needKey);
    QCOMPARE(popped.overflowDropped, std::size_t(0));

    pushAll(queue, "P A I");
    // Numbering continues after the four dropped packets, so these are 5, 6 and 7. The P (5) goes,
    // as it lies before the parameter set that leads to the IDR.
    QCOMPARE(popAll(queue).seqs, (QList<int>{6, 7}));
}

void tst_FrameQueue::clearEmpties()
{
    FrameQueue queue(running, QueueLimits{40, 100});
    pushAll(queue, "I P P");
    queue.clear();
    QCOMPARE(queue.size(), std::size_t(0));
    QVERIFY(!queue.popPacket(std::chrono::milliseconds(0)).ok);
    // The byte count went with the packets: five more fit under the limit.
    pushAll(queue, "I P P P P");
    // Five packets of 8 bytes reach the limit of 40 exactly. Had the 24 bytes from before the
    // clear still counted, the total would be 64 and packets would have been dropped.
    QCOMPARE(queue.size(), std::size_t(5));
    // Clearing does not restart the numbering: three packets came before, so the next is 4.
    QCOMPARE(queue.popPacket(std::chrono::milliseconds(0)).packet.seq, std::uint64_t(4));
}

void tst_FrameQueue::stopWakesAWaitingPop()
{
    // Declared before the queue so that it outlives it, since the queue goes on reading the flag.
    std::atomic<bool> live{true};
    FrameQueue queue(live);
    std::atomic<bool> returned{false};
    FrameQueue::Popped popped;
    std::thread waiter([&] {
        popped = queue.popPacket(std::chrono::minutes(5));
        returned = true;
    });
    // The flag has to change before the wake, or a woken pop could still see true and go back to
    // waiting. If the thread has not reached the pop yet, it finds the flag already false.
    live = false;
    queue.wakeAll();
    // The join also makes it safe to read popped here, which the other thread writes without a
    // lock.
    waiter.join();
    QVERIFY(returned);
    QVERIFY(!popped.ok);
}

QTEST_GUILESS_MAIN(tst_FrameQueue)
#include "tst_framequeue.moc"
