// Who a message comes from: the kernel's word on the sending process, another user refused, and a
// sender naming a window that is not its own.
#include "peer_process.h"
#include "test_window.h"

#include <QtTest>

#include <unistd.h>

using namespace kv::desk;

class tst_DeskCredentials : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { attachEventLoop(); }
    void receiverLearnsTheSendingProcess();
    void anotherUserIsRefused_data();
    void anotherUserIsRefused();
    void senderMustOwnTheWindowItNames_data();
    void senderMustOwnTheWindowItNames();
};

void tst_DeskCredentials::receiverLearnsTheSendingProcess()
{
    TestWindow shell("KvPcShellTest", "Vantorin");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(b)");
    // One message goes by each route, copy-data here and a post below, so that the sender can be
    // checked for both.
    QCOMPARE(peer.command(QString("send %1 %2 %3 -").arg(cast).arg(shell.handle).arg(kCastTag)), QString("sent 1"));
    QCOMPARE(peer.command(QString("post %1 32780 1 0").arg(shell.handle)), QString("posted 1"));
    // "posted 1" only says that the message was taken; the event loop delivers it later. The copy
    // needs no such wait, because its answer came from the callback.
    QTRY_COMPARE(shell.posts.size(), size_t(1));
    QCOMPARE(shell.copies.size(), size_t(1));
    for (const Sender& sender : {shell.copies[0].sender, shell.posts[0].sender}) {
        QCOMPARE(sender.pid, pid_t(peer.pid()));
        QCOMPARE(sender.uid, ::geteuid());
    }
}

void tst_DeskCredentials::anotherUserIsRefused_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("copy-data") << "--forge-send";
    QTest::newRow("posted message") << "--forge-post";
}

void tst_DeskCredentials::anotherUserIsRefused()
{
    QFETCH(QString, mode);
    // Without root this test is skipped, as the forging process could not take on the other uid.
    if (::geteuid() != 0)
        QSKIP("making a sender of another uid needs root");
    TestWindow shell("KvPcShellTest", "Vantorin");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused desktop messages from uid 65534"));
    // The two modes take different arguments: a payload in hex for copy-data, a message number for
    // a post.
    const QString argument = mode == "--forge-send" ? PeerProcess::hex(R"({"cmd":"open_cast","sbid":"x"})") : "32779";
    QCOMPARE(PeerProcess::forge({mode, QString::number(shell.handle), argument}), QString("refused"));
    // Both lists are checked in either mode, so a message that arrived by the other route would be
    // noticed too.
    QVERIFY(shell.copies.empty());
    QVERIFY(shell.posts.empty());
}

void tst_DeskCredentials::senderMustOwnTheWindowItNames_data()
{
    QTest::addColumn<bool>("nameOwnWindow");
    QTest::newRow("the receiver's own window") << true;
    QTest::newRow("no window at all") << false;
}

void tst_DeskCredentials::senderMustOwnTheWindowItNames()
{
    QFETCH(bool, nameOwnWindow);
    TestWindow shell("KvPcShellTest", "Vantorin");
    // A live window of this process, so the peer's claim to it is wrong although the handle itself
    // is valid.
    TestWindow other("KvPcCast", "iPhone(a)");
    PeerProcess peer;
    QVERIFY(peer.start());
    // The second case puts the peer's own pid above 20 set bits: the right process, but a handle
    // that none of its windows has.
    const Handle claimed = nameOwnWindow ? other.handle : Handle(peer.pid()) << 20 | 0xFFFFF;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused copy-data from pid .* naming window"));
    // "sent none" stands for a send without an answer, which differs from an answer of 0.
    QCOMPARE(peer.command(QString("send %1 %2 %3 -").arg(claimed).arg(shell.handle).arg(kCastTag)),
             QString("sent none"));
    QVERIFY(shell.copies.empty());
}

QTEST_GUILESS_MAIN(tst_DeskCredentials)
#include "tst_desk_credentials.moc"
