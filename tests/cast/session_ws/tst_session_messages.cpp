// The session messages as they go on the wire, the touch-space rule, and the relay URL rules.

#include "cast/session/relay_url.h"
#include "cast/session/session_messages.h"

#include <QTest>

using namespace kvcast;

// Checks the wire text of session messages, the parsing of a reported touch space and the
// rewriting of relay URLs. The tests are table-driven: a data slot fills rows of input and
// expected output, and Qt Test runs the matching test slot once per row. Message rows store the
// finished string, so their test slot is a plain comparison, while the other two call the code
// under test themselves. The rows share no state and can run in any order.
class tst_SessionMessages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: messages_data() runs before messages() and is
    // not a test itself, so renaming one without the other breaks the pairing.
    void messages_data();
    void messages();
    void touchSpace_data();
    void touchSpace();
    void relayUrls_data();
    void relayUrls();
};

void tst_SessionMessages::messages_data()
{
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    QTest::newRow("auth") << QString::fromStdString(authMessage("abc123"))
                          << R"({"action":"websocket/connect","body":{"token":"abc123"}})";
    // The token holds quotes and commas that would add an "admin" key if pasted in raw. Expected
    // is one string value with each inner quote written as \", so the body keeps a single key.
    QTest::newRow("auth token cannot break out")
        << QString::fromStdString(authMessage(R"(x","admin":true,"y":")"))
        << R"({"action":"websocket/connect","body":{"token":"x\",\"admin\":true,\"y\":\""}})";
    QTest::newRow("stream") << QString::fromStdString(streamRequest(
        750, 1334, 1800000, 30,
        100000)) << R"({"action":"screen/stream","body":{"w":750,"h":1334,"bps":1800000,"fps":30,"gop":100000}})";
    QTest::newRow("touch") << QString::fromStdString(touchMessage("touch/move", 12, 3400))
                           << R"({"action":"touch/move","body":{"x":12,"y":3400,"finger":0}})";
    // Relative positions go out with exactly five decimals: 0.25 is padded to 0.25000 and 1/3 is
    // cut to 0.33333.
    QTest::newRow("group touch") << QString::fromStdString(groupTouchMessage(
        "down", 0.25,
        1.0 / 3)) << R"({"action":"group/touch","body":{"type":"down","relX":0.25000,"relY":0.33333,"finger":0}})";
}

void tst_SessionMessages::messages()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void tst_SessionMessages::touchSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::newRow("device size") << R"({"code":0,"w":1170,"h":2532})" << true << 1170 << 2532;
    QTest::newRow("w 0") << R"({"w":0,"h":2532})" << false << 0 << 0;
    QTest::newRow("h 1") << R"({"w":100,"h":1})" << false << 0 << 0;
    // 32768 is the largest side accepted, and 32769 in the next row is refused.
    QTest::newRow("largest side") << R"({"w":32768,"h":32768})" << true << 32768 << 32768;
    QTest::newRow("w over the largest side") << R"({"w":32769,"h":2532})" << false << 0 << 0;
    QTest::newRow("h of INT_MAX") << R"({"w":1170,"h":2147483647})" << false << 0 << 0;
    QTest::newRow("negative") << R"({"w":-1170,"h":2532})" << false << 0 << 0;
    QTest::newRow("none") << R"({"action":"screen/stream","code":0,"size":"320x568"})" << false << 0 << 0;
}

void tst_SessionMessages::touchSpace()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    // Both start at 0 because the refused rows expect 0 x 0: a refused report must not leave half
    // a size behind, such as the valid h of 2532 beside a w of 0.
    int w = 0, h = 0;
    QCOMPARE(reportedTouchSpace(text.toStdString(), w, h), taken);
    QTEST(w, "w");
    QTEST(h, "h");
}

void tst_SessionMessages::relayUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("withId");
    QTest::addColumn<QString>("loopback");
    QTest::newRow("wss remote keeps its scheme") << "wss://relay.example.com:8443/room"
                                                 << "7"
                                                 << "wss://relay.example.com:8443/room?id=7"
                                                 << "wss://127.0.0.1:8443/room?id=7";
    // An existing query is extended with & instead of a second ?, and it survives the change of
    // host.
    QTest::newRow("ws with a query") << "ws://10.1.2.3:9000/room?x=1"
                                     << "7"
                                     << "ws://10.1.2.3:9000/room?x=1&id=7"
                                     << "ws://127.0.0.1:9000/room?x=1&id=7";
    QTest::newRow("no port") << "ws://relay.example.com/room"
                             << "a"
                             << "ws://relay.example.com/room?id=a"
                             << "ws://127.0.0.1/room?id=a";
    // A URL already on this machine comes back unchanged, so the last two columns are equal; a
    // caller can tell from that equality that there is no other address to try.
    QTest::newRow("localhost not retried") << "ws://localhost:9000/r"
                                           << "1"
                                           << "ws://localhost:9000/r?id=1"
                                           << "ws://localhost:9000/r?id=1";
    QTest::newRow("loopback not retried") << "ws://127.0.0.1:9000/r"
                                          << "1"
                                          << "ws://127.0.0.1:9000/r?id=1"
                                          << "ws://127.0.0.1:9000/r?id=1";
    QTest::newRow("no id") << "ws://relay.example.com/room"
                           << ""
                           << ""
                           << "";
}

void tst_SessionMessages::relayUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, id);
    QFETCH(QString, withId);
    QFETCH(QString, loopback);
    // The loopback form is made from the URL that already has its id, which is why the last column
    // carries the id too.
    const std::string full = relayUrlWithId(url.toStdString(), id.toStdString());
    QCOMPARE(QString::fromStdString(full), withId);
    QCOMPARE(QString::fromStdString(loopbackRelayUrl(full)), loopback);
}

QTEST_APPLESS_MAIN(tst_SessionMessages)
#include "tst_session_messages.moc"
