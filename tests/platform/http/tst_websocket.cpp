// WebSocket client against a local server: messages both ways, fragments, the close paths, and
// a close from another thread ending a receive that waits.
#include "local_server.h"
#include "platform/http/http.h"
#include "test_pki.h"

#include <QTest>

#include <atomic>
#include <future>
#include <thread>

using namespace kv::http;
using kvtest::HttpRequest;
using kvtest::LocalServer;
using kvtest::WsPeer;

namespace {

constexpr auto kGuard = std::chrono::seconds(20);  // only a bound on a hang, never reached when it works

// Bytes that depend on their position: 7, 138, 13 and so on. As 131 is odd, all 256 values, zero
// included, come up before the sequence repeats, so lost or shifted data shows unless the shift is
// a multiple of 256.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

// Echoes every message until the client closes; remembers the client's close code.
struct EchoServer {
    // Stays -1 until the handler's read loop ends. It is atomic because a server thread writes it
    // while the test polls, and it is declared before the server so that it is constructed first
    // and destroyed last.
    std::atomic<int> clientCloseCode{-1};
    LocalServer server{[](const HttpRequest&) { return kvtest::textAnswer(404, "no"); },
                       [this](WsPeer& peer) {
                           std::string message;
                           bool binary = false;
                           // read() returns false on a client close as well as on a failed link;
                           // closeCode() is asked only after that.
                           while (peer.read(message, binary))
                               peer.write(binary, message);
                           clientCloseCode = peer.closeCode();
                       }};
};

// Goes from connection to WebSocket in the order the API needs: the upgrade has to be asked for
// before send(), and completeUpgrade() takes a request already answered. Connection and request
// are locals that end with this function, so the returned WebSocket has to work without them.
std::unique_ptr<WebSocket> upgrade(const Session& session, const std::string& host, std::uint16_t port, bool secure,
                                   std::error_code& ec, int* status = nullptr)
{
    auto connection = Connection::open(session, host, port, ec);
    if (!connection)
        return nullptr;
    auto request = Request::open(*connection, "GET", "/media?x=1", secure, ec);
    if (!request)
        return nullptr;
    request->setWebSocketUpgrade();
    if (!request->send({}, ec))
        return nullptr;
    // Stored before completeUpgrade() so that a refused upgrade still tells its status. If an
    // earlier step fails, the caller's value stays as it was.
    if (status)
        *status = request->status();
    return WebSocket::completeUpgrade(*request, ec);
}

// One whole message of any length, as text.
bool receiveWhole(WebSocket& ws, std::string& message, WsBufferType& type, std::error_code& ec)
{
    std::vector<std::uint8_t> bytes;
    // The 0 stands for no size limit. A close from the peer also returns true, with type Close and
    // an empty message, so callers that may meet one must look at the type.
    const bool ok = ws.receiveMessage(bytes, 0, type, ec);
    message.assign(bytes.begin(), bytes.end());
    return ok;
}

}  // namespace

// A new session for each test and data row keeps the CA that the secure test adds from being
// trusted in the others.
class TestWebSocket : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> session;

private slots:
    void init()
    {
        std::error_code ec;
        session = Session::open("kv-test/1", ec);
        QVERIFY(session);
    }

    void messagesEchoWithTheirType_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("text") << false << QByteArray("{\"action\":\"websocket/connect\"}");
        QTest::newRow("utf-8 text") << false << QByteArray("云机");
        // An empty message is still a message: it must be sent, echoed and received with its type,
        // and not be mistaken for nothing having arrived.
        QTest::newRow("empty text") << false << QByteArray();
        // The explicit length is needed because the data starts with a zero byte; taken as a C
        // string it would be empty.
        QTest::newRow("binary") << true << QByteArray("\x00\x00\x00\x01\x67\x42", 6);
        // 307200 bytes are more than a 16-bit frame length can tell, so a single frame of this
        // size uses the 64-bit form.
        QTest::newRow("large binary") << true << QByteArray::fromStdString(pattern(300 * 1024));
    }

    void messagesEchoWithTheirType()
    {
        QFETCH(bool, binary);
        QFETCH(QByteArray, payload);
        EchoServer echo;
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", echo.server.port(), false, ec);
        QVERIFY2(ws, ec.message().c_str());
        const auto type = binary ? WsBufferType::BinaryMessage : WsBufferType::Utf8Message;
        QVERIFY2(ws->send(type, payload.toStdString(), ec), ec.message().c_str());
        std::string got;
        WsBufferType gotType{};
        QVERIFY2(receiveWhole(*ws, got, gotType, ec), ec.message().c_str());
        QCOMPARE(int(gotType), int(type));
        QCOMPARE(QByteArray::fromStdString(got), payload);
        QVERIFY(ws->close(1000, {}, ec));
    }

    void fragmentsArriveInOrderWithTheirType_data()
    {
        QTest::addColumn<bool>("binary");
        QTest::newRow("binary") << true;
        QTest::newRow("text") << false;
    }

    void fragmentsArriveInOrderWithTheirType()
    {
        QFETCH(bool, binary);
        const std::vector<std::string> parts{"first-", "second-", "third"};
        // The same message goes out twice, once to be read in pieces and once whole. The final
        // read keeps the handler, and with it the connection, alive until the client closes.
        // Binary and parts are captured by reference, which works because they are declared before
        // the server and outlive it.
        LocalServer server({}, [&](WsPeer& peer) {
            peer.writeFragments(binary, parts);
            peer.writeFragments(binary, parts);
            std::string ignored;
            bool b = false;
            peer.read(ignored, b);
        });
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", server.port(), false, ec);
        QVERIFY2(ws, ec.message().c_str());

        // In parts, with a buffer smaller than a frame: every part but the last says "more".
        std::string assembled;
        std::vector<WsBufferType> types;
        // The first frame, "first-", has 6 bytes, so it takes at least two receives, and the 18
        // bytes of the message at least five. That exercises both a frame split by the buffer and
        // a message split into frames.
        char buffer[4];
        // Ends on the first type that is not a fragment. This could also be Close, which the check
        // of the last type below would catch.
        for (;;) {
            std::size_t n = 0;
            WsBufferType type{};
            QVERIFY2(ws->receive(buffer, n, type, ec), ec.message().c_str());
            assembled.append(buffer, n);
            types.push_back(type);
            if (type != WsBufferType::BinaryFragment && type != WsBufferType::Utf8Fragment)
                break;
        }
        QCOMPARE(assembled, std::string("first-second-third"));
        const auto more = binary ? WsBufferType::BinaryFragment : WsBufferType::Utf8Fragment;
        const auto last = binary ? WsBufferType::BinaryMessage : WsBufferType::Utf8Message;
        QCOMPARE(int(types.back()), int(last));
        // All pieces before the final one must carry the fragment type that matches the message,
        // including those that continue a later frame.
        for (std::size_t i = 0; i + 1 < types.size(); ++i)
            QCOMPARE(int(types[i]), int(more));

        // Whole: the same message again, in one piece.
        std::string whole;
        WsBufferType type{};
        QVERIFY(receiveWhole(*ws, whole, type, ec));
        QCOMPARE(whole, std::string("first-second-third"));
        QCOMPARE(int(type), int(last));
        QVERIFY(ws->close(1000, {}, ec));
    }

    void messageOverTheLimitFails()
    {
        // The fragments of 600 and 400 bytes add up to exactly the limit of 1000 and must pass, so
        // the limit applies to the assembled message and includes its own value. The second
        // message is one byte over.
        LocalServer server({}, [](WsPeer& peer) {
            peer.writeFragments(true, {pattern(600), pattern(400)});
            peer.write(true, pattern(1001));
            std::string ignored;
            bool binary = false;
            peer.read(ignored, binary);
        });
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", server.port(), false, ec);
        QVERIFY(ws);
        std::vector<std::uint8_t> message;
        WsBufferType type{};
        QVERIFY2(ws->receiveMessage(message, 1000, type, ec), ec.message().c_str());
        QCOMPARE(message.size(), std::size_t(1000));
        QCOMPARE(int(type), int(WsBufferType::BinaryMessage));
        QVERIFY(!ws->receiveMessage(message, 1000, type, ec));
        QCOMPARE(ec, make_error_code(Error::messageTooBig));
        // Going over the limit must not make the socket unusable for closing: the client can still
        // tell the server why it leaves, and 1009 is the standard code for a message too big.
        QVERIFY(ws->close(1009, "message too big", ec));
    }

    void peerCloseIsReportedWithItsStatus()
    {
        LocalServer server({}, [](WsPeer& peer) {
            peer.write(false, "bye soon");
            // Codes from 4000 to 4999 are left to applications, so 4001 must come through
            // unchanged and not be replaced by a standard one.
            peer.close(4001, "taken");
        });
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", server.port(), false, ec);
        QVERIFY(ws);
        std::string message;
        WsBufferType type{};
        QVERIFY(receiveWhole(*ws, message, type, ec));
        QCOMPARE(message, std::string("bye soon"));
        // The peer's close counts as a successful receive of type Close with no data; code and
        // reason are fetched separately. Only the receive after it fails, and a local close() then
        // still reports success.
        QVERIFY(receiveWhole(*ws, message, type, ec));
        QCOMPARE(int(type), int(WsBufferType::Close));
        QVERIFY(message.empty());
        QCOMPARE(ws->closeStatus(), std::uint16_t(4001));
        QCOMPARE(ws->closeReason(), std::string("taken"));
        QVERIFY(!receiveWhole(*ws, message, type, ec));
        QVERIFY(ws->close(1000, {}, ec));
    }

    void localCloseSendsItsStatus()
    {
        EchoServer echo;
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", echo.server.port(), false, ec);
        QVERIFY(ws);
        QVERIFY2(ws->close(1000, {}, ec), ec.message().c_str());
        // Polled, because the server thread stores the code after its own read has ended, which
        // may be later than the return of close().
        QTRY_COMPARE(echo.clientCloseCode.load(), 1000);
        QVERIFY(ws->close(1000, {}, ec));  // again: nothing left to do
        // Once closed, the socket refuses traffic in both directions, with send() naming the
        // reason as notConnected.
        QVERIFY(!ws->send(WsBufferType::Utf8Message, "late", ec));
        QCOMPARE(ec, make_error_code(Error::notConnected));
        std::size_t n = 0;
        WsBufferType type{};
        char buffer[16];
        QVERIFY(!ws->receive(buffer, n, type, ec));
    }

    void closeFromAnotherThreadEndsAWaitingReceive()
    {
        EchoServer echo;
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", echo.server.port(), false, ec);
        QVERIFY(ws);
        QVERIFY(ws->send(WsBufferType::Utf8Message, "one", ec));

        std::promise<void> gotFirst;
        // Results come back as a string, empty for success, because QVERIFY and QCOMPARE return
        // without a value and cannot be used in this lambda. It also has its own error code, so
        // the two threads do not write to the same one.
        auto receiver = std::async(std::launch::async, [&] {
            std::string message;
            WsBufferType type{};
            std::error_code rec;
            if (!receiveWhole(*ws, message, type, rec) || message != "one")
                return std::string("first receive failed");
            gotFirst.set_value();
            // Nothing more comes: this waits until the close below.
            if (receiveWhole(*ws, message, type, rec))
                return std::string("second receive succeeded");
            return std::string();
        });
        // After this the receiver is past its first message. Its second receive may be waiting
        // already or be about to start when close() runs, and in either case it has to fail
        // instead of hanging.
        QCOMPARE(gotFirst.get_future().wait_for(kGuard), std::future_status::ready);
        QVERIFY2(ws->close(1000, {}, ec), ec.message().c_str());
        QCOMPARE(receiver.wait_for(kGuard), std::future_status::ready);
        QCOMPARE(receiver.get(), std::string());
        QTRY_COMPARE(echo.clientCloseCode.load(), 1000);
    }

    void sendAndReceiveRunTogether_data()
    {
        QTest::addColumn<int>("padding");
        // 204800 bytes in each of 200 messages come to about 39 MiB each way.
        QTest::newRow("short messages") << 0;
        // Sends long enough to be under way when a receive ends, which then hands the I/O over.
        QTest::newRow("long messages") << 200 * 1024;
    }

    // Either thread may be running the socket's I/O for the other: every message arrives, in order.
    void sendAndReceiveRunTogether()
    {
        QFETCH(int, padding);
        EchoServer echo;
        std::error_code ec;
        auto ws = upgrade(*session, "127.0.0.1", echo.server.port(), false, ec);
        QVERIFY(ws);
        constexpr int count = 200;
        const std::string pad = pattern(std::size_t(padding));
        // Receiving has to run alongside sending: the echo server writes each message back before
        // it reads the next, so with nobody reading, full buffers could stop it and then the
        // sender. The count goes up only while message number "seen" is the one expected, so if
        // message 57 were lost or out of order the result would be 57 instead of 200.
        auto receiver = std::async(std::launch::async, [&] {
            int seen = 0;
            std::string message;
            WsBufferType type{};
            std::error_code rec;
            while (seen < count && receiveWhole(*ws, message, type, rec) && message == std::to_string(seen) + pad)
                ++seen;
            return seen;
        });
        for (int i = 0; i < count; ++i)
            QVERIFY(ws->send(WsBufferType::BinaryMessage, std::to_string(i) + pad, ec));
        QCOMPARE(receiver.wait_for(kGuard), std::future_status::ready);
        QCOMPARE(receiver.get(), count);
        QVERIFY(ws->close(1000, {}, ec));
    }

    void refusedUpgradeKeepsTheStatus()
    {
        // There is no WebSocket handler, so the upgrade request goes to the HTTP handler and gets
        // an ordinary 404.
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(404, "no such room"); });
        std::error_code ec;
        int status = 0;
        auto ws = upgrade(*session, "127.0.0.1", server.port(), false, ec, &status);
        QVERIFY(!ws);
        QCOMPARE(status, 404);
        QVERIFY(ec);
        // notUpgraded is kept for a request that never asked for an upgrade. Here it was asked for
        // and the server said no, which must be a different error.
        QVERIFY(ec != make_error_code(Error::notUpgraded));
    }

    // The request succeeds with 200, but setWebSocketUpgrade() was not called before send(), so
    // there is nothing to complete and the call must say so.
    void completeUpgradeNeedsAnUpgradeRequest()
    {
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "plain"); });
        std::error_code ec;
        auto connection = Connection::open(*session, "127.0.0.1", server.port(), ec);
        auto request = Request::open(*connection, "GET", "/", false, ec);
        QVERIFY(request->send({}, ec));
        QVERIFY(!WebSocket::completeUpgrade(*request, ec));
        QCOMPARE(ec, make_error_code(Error::notUpgraded));
    }

    void secureWebSocketChecksTheCertificate()
    {
        kvtest::TestPki pki;
        QString error;
        // A folder of its own, apart from the "/pki" one of the https tests, so neither program
        // overwrites the other's keys.
        QVERIFY2(pki.make(kvtest::scratchDir() + "/wss-pki", error), qPrintable(error));
        LocalServer server(
            {},
            [](WsPeer& peer) {
                std::string message;
                bool binary = false;
                while (peer.read(message, binary))
                    peer.write(binary, message);
            },
            kvtest::TlsIdentity{pki.serverCertificate, pki.serverKey});

        std::error_code ec;
        // Both attempts use the same session, host and server. Only the CA added between them
        // differs, so the first failure is down to trust, and the added CA must apply to
        // connections opened afterwards.
        QVERIFY(!upgrade(*session, "localhost", server.port(), true, ec));
        QVERIFY(ec);

        QVERIFY(session->addTrustedCertificates(pki.caFile, ec));
        auto ws = upgrade(*session, "localhost", server.port(), true, ec);
        QVERIFY2(ws, ec.message().c_str());
        // A TLS record holds at most 16384 bytes of data, so 100000 bytes take at least seven
        // records each way and the message has to be put together across them.
        QVERIFY(ws->send(WsBufferType::BinaryMessage, pattern(100000), ec));
        std::string got;
        WsBufferType type{};
        QVERIFY(receiveWhole(*ws, got, type, ec));
        QCOMPARE(got, pattern(100000));
        QVERIFY(ws->close(1000, {}, ec));
    }
};

QTEST_GUILESS_MAIN(TestWebSocket)
#include "tst_websocket.moc"
