// WsConnection against a local WebSocket server: whole messages out of fragments, the close
// paths of the receive loop, and the error texts.
#include "cast/net/http_client.h"
#include "cast/net/ws_connection.h"
#include "local_server.h"

#include <QTest>

#include <future>
#include <mutex>

using kvcast::textOf;
using kvcast::WsConnection;
using kvtest::HttpRequest;
using kvtest::LocalServer;
using kvtest::WsPeer;

namespace {

constexpr auto kGuard = std::chrono::seconds(20);  // only a bound on a hang

// Holds an owned copy of what one handler call delivered, so that the checks can run after the
// loop has ended.
struct Received {
    bool binary;
    std::string bytes;
};

std::string url(const LocalServer& server, const char* path = "/ws")
{
    return "ws://127.0.0.1:" + std::to_string(server.port()) + path;
}

// Gives each index a predictable byte, so that lost, doubled or swapped pieces show up in a
// compare. The i * 7 part alone repeats every 256 bytes; i / 251 shifts it slowly, so index 251
// gives 1757 + 1 = 1758, of which the low byte is 222. The result contains NUL bytes and needs
// code that goes by length.
std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

}  // namespace

class TestWsConnection : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once after the last test slot. The WsConnection objects are locals of
    // their slots and are gone by then, so the session is closed after its users.
    void cleanupTestCase() { kvcast::closeHttpSession(); }

    void loopHandsOverWholeMessagesUntilThePeerCloses()
    {
        const std::string big = pattern(200 * 1024);
        std::vector<std::string> bigParts;
        // 204800 bytes in steps of 30000 give seven parts; substr shortens the last one to 24800.
        for (std::size_t at = 0; at < big.size(); at += 30000)
            bigParts.push_back(big.substr(at, 30000));
        // The handler uses bigParts by reference, so that vector is declared before the server and
        // is destroyed after it.
        LocalServer server({}, [&](WsPeer& peer) {
            std::string first;
            bool binary = false;
            // Waiting for the client's text first fixes the order: nothing is sent until the
            // connection has carried a message the other way.
            if (!peer.read(first, binary))
                return;
            peer.write(false, "echo " + first);
            peer.writeFragments(true, bigParts);
            peer.writeFragments(false, {"{\"w\":1170,", "\"h\":2532}"});
            // An empty binary message is still a message and must reach the handler, which is what
            // got[3] checks.
            peer.write(true, std::string());
            peer.close(1000, {});
        });

        WsConnection ws;
        std::string error;
        QVERIFY2(ws.connect(url(server), error), error.c_str());
        QVERIFY2(ws.sendText("{\"action\":\"websocket/connect\",\"body\":{\"token\":\"m\"}}", error), error.c_str());
        std::vector<Received> got;
        ws.receiveLoop([&](bool binary, kvcast::WsMessage bytes) {
            got.push_back({binary, std::string(textOf(bytes))});
        });
        ws.close();

        // Four messages were written by the peer, and the fifth entry comes from its close frame.
        QCOMPARE(got.size(), std::size_t(5));
        QCOMPARE(got[0].binary, false);
        QCOMPARE(got[0].bytes, std::string("echo {\"action\":\"websocket/connect\",\"body\":{\"token\":\"m\"}}"));
        QCOMPARE(got[1].binary, true);
        QVERIFY(got[1].bytes == big);  // one message, whole, though it came in seven frames
        QCOMPARE(got[2].binary, false);
        QCOMPARE(got[2].bytes, std::string("{\"w\":1170,\"h\":2532}"));
        QCOMPARE(got[3].binary, true);
        QVERIFY(got[3].bytes.empty());
        // The close frame, as an empty text message, is the last thing the handler sees.
        QCOMPARE(got[4].binary, false);
        QVERIFY(got[4].bytes.empty());
    }

    void messageOverTheLimitDropsTheConnection_data()
    {
        QTest::addColumn<int>("frameSize");
        // 0 stands for no splitting. With 700, the 4096 byte message goes out as five full
        // fragments and one of 596 bytes, so the limit has to count the sum and not a single
        // frame.
        QTest::newRow("one frame") << 0;
        QTest::newRow("fragments") << 700;
    }

    // A message of the limit's size is handed over; one byte more ends the loop with close status 1009.
    void messageOverTheLimitDropsTheConnection()
    {
        QFETCH(int, frameSize);
        constexpr std::size_t limit = 4096;
        std::promise<std::uint16_t> clientClose;
        LocalServer server({}, [&](WsPeer& peer) {
            // The order matters: the message that just fits must arrive before the larger one ends
            // the connection.
            for (const std::size_t size : {limit, limit + 1}) {
                const std::string message = pattern(size);
                std::vector<std::string> parts;
                // With a frameSize of 0 the step is the whole size, so the loop runs once and
                // yields a single part.
                for (std::size_t at = 0; at < size; at += frameSize ? std::size_t(frameSize) : size)
                    parts.push_back(message.substr(at, frameSize ? std::size_t(frameSize) : size));
                peer.writeFragments(true, parts);
            }
            std::string message;
            bool binary = false;
            // Nothing more is expected from the client; reading on until it fails lets the peer
            // take in the client's close frame, and only then is closeCode asked for.
            while (peer.read(message, binary)) { }
            clientClose.set_value(peer.closeCode());
        });
        WsConnection ws;
        ws.setMessageLimit(limit);
        std::string error;
        QVERIFY(ws.connect(url(server), error));
        std::vector<std::string> got;
        ws.receiveLoop([&](bool, kvcast::WsMessage bytes) { got.push_back(std::string(textOf(bytes))); });
        // Only the fitting message arrived: no part of the larger one, and no empty text message
        // as there is after a close frame from the peer.
        QCOMPARE(got.size(), std::size_t(1));
        QVERIFY(got[0] == pattern(limit));
        // The loop itself has dropped the connection, since this test never calls close.
        QVERIFY(!ws.connected());
        auto code = clientClose.get_future();
        // Waiting with a bound comes first because get on its own would block for good if the
        // server never reported a code.
        QCOMPARE(code.wait_for(kGuard), std::future_status::ready);
        QCOMPARE(code.get(), std::uint16_t(1009));
    }

    void droppedLinkEndsTheLoop()
    {
        LocalServer server({}, [](WsPeer& peer) { peer.write(false, "only"); });  // returns: connection dropped
        WsConnection ws;
        std::string error;
        QVERIFY(ws.connect(url(server), error));
        std::vector<std::string> got;
        ws.receiveLoop([&](bool, kvcast::WsMessage bytes) { got.push_back(std::string(textOf(bytes))); });
        // A link that drops without a close frame adds no empty text message, unlike an orderly
        // close by the peer.
        QCOMPARE(got, std::vector<std::string>{"only"});
        ws.close();
    }

    void closeFromAnotherThreadEndsTheLoop()
    {
        std::promise<std::uint16_t> clientClose;
        LocalServer server({}, [&](WsPeer& peer) {
            peer.write(false, "hello");
            std::string message;
            bool binary = false;
            while (peer.read(message, binary)) { }
            clientClose.set_value(peer.closeCode());
        });
        WsConnection ws;
        std::string error;
        QVERIFY(ws.connect(url(server), error));
        // Set from inside the handler, so the main thread goes on only once the loop is really
        // receiving. A promise can be set only once, so the handler must not be called a second
        // time; the close from this side must therefore not reach it as a message.
        std::promise<void> running;
        std::vector<std::string> got;
        // The async policy forces a separate thread; a deferred task would not start by itself,
        // and the wait for running would time out.
        auto loop = std::async(std::launch::async, [&] {
            ws.receiveLoop([&](bool, kvcast::WsMessage bytes) {
                got.push_back(std::string(textOf(bytes)));
                running.set_value();
            });
        });
        QCOMPARE(running.get_future().wait_for(kGuard), std::future_status::ready);
        ws.close();  // the loop waits in its next receive; this must end it
        // Must come before the read of got, which the other thread fills; once the future is
        // ready, its writes are finished and visible here.
        QCOMPARE(loop.wait_for(kGuard), std::future_status::ready);
        QCOMPARE(got, std::vector<std::string>{"hello"});
        auto code = clientClose.get_future();
        QCOMPARE(code.wait_for(kGuard), std::future_status::ready);
        // A close from this side sends status 1000, in contrast to the 1009 of a message over the
        // limit.
        QCOMPARE(code.get(), std::uint16_t(1000));
        QVERIFY(!ws.connected());
    }

    void sendAfterCloseIsNotConnected()
    {
        LocalServer server({}, [](WsPeer& peer) {
            std::string message;
            bool binary = false;
            while (peer.read(message, binary)) { }
        });
        WsConnection ws;
        std::string error;
        // Before any connect, sending fails with the same text as after a close, so callers see
        // one error for both states.
        QVERIFY(!ws.sendText("x", error));
        QCOMPARE(error, std::string("ws not connected"));
        QVERIFY(ws.connect(url(server), error));
        QVERIFY(ws.sendText("x", error));
        ws.close();
        QVERIFY(!ws.sendText("x", error));
        QCOMPARE(error, std::string("ws not connected"));
        // A second close on an instance that is already closed must do no harm to the connect that
        // follows.
        ws.close();
        // A closed instance connects again.
        QVERIFY2(ws.connect(url(server), error), error.c_str());
        QVERIFY(ws.sendText("again", error));
        ws.close();
    }

    void connectFailuresHaveTheirTexts()
    {
        // The server answers the upgrade request with a plain HTTP reply, so the link works but
        // the handshake is refused. This is the case in which the error text carries an HTTP
        // status.
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(404, "no room"); });
        WsConnection ws;
        std::string error;
        QVERIFY(!ws.connect(url(server), error));
        QVERIFY2(QByteArray::fromStdString(error).startsWith("WinHttpWebSocketCompleteUpgrade failed status=404 err="),
                 error.c_str());
        // Only the presence of something after "err=" is checked, so the test does not depend on a
        // particular code.
        QVERIFY(error.size() > std::string("WinHttpWebSocketCompleteUpgrade failed status=404 err=").size());

        // The URL is refused while it is parsed, with the same text that parseUrl gives, even
        // though the earlier failure left its own text in error.
        QVERIFY(!ws.connect("WS://127.0.0.1/", error));
        QCOMPARE(error, std::string("url must be http(s)/ws(s)"));

        std::uint16_t closedPort = 0;
        {
            // A server is started only to obtain a port number. It is destroyed at the end of this
            // block, so nothing of this test listens there when the connect is tried.
            LocalServer gone({});
            closedPort = gone.port();
        }
        QVERIFY(!ws.connect("ws://127.0.0.1:" + std::to_string(closedPort) + "/", error));
        QVERIFY2(QByteArray::fromStdString(error).startsWith("websocket handshake failed err="), error.c_str());
        QVERIFY(!ws.connected());
    }

    void connectReplacesTheOldConnection()
    {
        // Both are declared before the server, so they outlive it; its handler locks the mutex and
        // appends by reference, once for each connection that ends.
        std::mutex mutex;
        std::vector<std::uint16_t> closes;
        LocalServer server({}, [&](WsPeer& peer) {
            std::string message;
            bool binary = false;
            while (peer.read(message, binary)) { }
            std::lock_guard lock(mutex);
            closes.push_back(peer.closeCode());
        });
        WsConnection ws;
        std::string error;
        QVERIFY(ws.connect(url(server), error));
        // Connecting again without a close is the point of the test: the first link has to be
        // closed by connect itself.
        QVERIFY(ws.connect(url(server), error));
        // The close code is recorded on the server's side some time after connect returns, so the
        // size is polled and each look takes the lock. It must be exactly 1, as the second
        // connection is still open.
        QTRY_COMPARE(([&] {
                         std::lock_guard lock(mutex);
                         return closes.size();
                     }()),
                     std::size_t(1));
        {
            std::lock_guard lock(mutex);
            QCOMPARE(closes.front(), std::uint16_t(1000));
        }
        ws.close();
    }
};

QTEST_GUILESS_MAIN(TestWsConnection)
#include "tst_ws_connection.moc"
