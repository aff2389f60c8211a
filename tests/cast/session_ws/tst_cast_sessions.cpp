// The viewer's media, control and relay sessions against kv-sim over real sockets: the stream lands
// in the frame queue and decodes, touches go out on both connections, the relay room receives, a
// takeover raises the notice once, and stopping is prompt also while a server never answers.

#include "cast/session/cast_log.h"
#include "cast/session/cast_sessions.h"
#include "cast/session/cast_state.h"
#include "cast/session/session_messages.h"
#include "cast/video/framequeue.h"

#include "h264_probe.h"
#include "sim_process.h"
#include "touch_record.h"
#include "ws_probe.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <future>

using kvcast::CastConfig;
using kvcast::CastSessions;
using kvtest::SimProcess;

// Runs CastSessions against a simulator process over real sockets, and against servers in this
// process where a peer has to misbehave. startStream gets a new stream from the backend and
// returns the config, makeSessions ties a new object to the shared queue and notice counter, and
// the tests call start and stop themselves. Results are read from three sides: the frame queue,
// the connection flags, and what the simulator says it received. Connections come up in the
// background, so states are polled before anything is sent.
class tst_CastSessions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void streamReachesQueueAndDecodes();
    void touchesOnBothConnections();
    void fingerLiftAtStop();
    void relayRoomReceives();
    void takeoverRaisesNoticeOnce();
    void stopWhileStreamingRaisesNothing();
    void stopWhileConnectingIsPrompt();
    void oversizedMessageDisconnects();

private:
    // A fresh stream of the device at the backend; the config the sessions start with.
    CastConfig startStream(int device, int width = 320, int height = 568);
    // A group-control room with this device as its follower; its relay id.
    QString openRoom(int follower);
    // Builds the object only; no connection is made until the test calls start().
    std::unique_ptr<CastSessions> makeSessions();

    std::unique_ptr<SimProcess> m_sim;
    QString m_token;
    QStringList m_devices;
    // Handed to the queue and the sessions and left true throughout, so the tests end sessions
    // through stop() alone.
    std::atomic<bool> m_running{true};
    // New for each test. The sessions refer to it, so it has to outlive them; they are local to
    // the test function and are gone before init() replaces it.
    std::unique_ptr<kvcast::FrameQueue> m_queue;
    // Counts the takeover notices. Tests that expect none still compare it with 0 after stopping,
    // which catches a notice raised by the shutdown itself.
    std::atomic<int> m_taken{0};
};

void tst_CastSessions::initTestCase()
{
    kvcast::startLogClock();  // the session log lines carry their time
    m_sim = std::make_unique<SimProcess>(kvtest::SimOptions{.staff = {{"ops", "pw"}}, .devices = 12});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_token = m_sim->staffToken("ops", "pw");
    // A page of 20 holds all 12 simulated devices.
    const auto r = SimProcess::post(m_sim->adminBase() + "/ops.device.list.json", "page=1&pagesize=20",
                                    "application/x-www-form-urlencoded",
                                    {{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}});
    for (const QJsonValue& v : r.json.value("data").toObject().value("list").toArray())
        m_devices << QString::number(v.toObject().value("devId").toInteger());
    // The tests pick devices by index, from 0 up to 5.
    QVERIFY(m_devices.size() >= 6);
}

void tst_CastSessions::init()
{
    // A new queue keeps packets of the test before out of the size and sequence checks.
    m_queue = std::make_unique<kvcast::FrameQueue>(m_running);
    m_taken = 0;
}

// Asks for a new stream on each call, so calling it again for the same device stands for another
// client taking over.
CastConfig tst_CastSessions::startStream(int device, int width, int height)
{
    const QString sbid = m_devices.at(device);
    const QJsonObject stream = m_sim->freshStream(m_token, sbid);
    CastConfig config;
    config.sbid = sbid.toStdString();
    config.mediaUrl = stream.value("ws").toString().toStdString();
    config.mediaToken = stream.value("token").toString().toStdString();
    config.width = width;
    config.height = height;
    config.bps = 600000;
    return config;
}

QString tst_CastSessions::openRoom(int follower)
{
    const auto r = SimProcess::post(m_sim->adminBase() + "/device.group_session.json",
                                    "ids=" + m_devices.at(follower).toUtf8(), "application/x-www-form-urlencoded",
                                    {{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}});
    return r.json.value("data").toObject().value("relay_id").toString();
}

std::unique_ptr<CastSessions> tst_CastSessions::makeSessions()
{
    return std::make_unique<CastSessions>(
        *m_queue, m_running, kvcast::SessionHooks{.sessionTaken = [this] { ++m_taken; }, .framesPresented = {}});
}

void tst_CastSessions::streamReachesQueueAndDecodes()
{
    const CastConfig config = startStream(0, 360, 640);
    // Set to the stream's own size first, so that the 750 by 1334 checked later can only come from
    // the device's report.
    kvcast::touchSpaceWidth = 360;
    kvcast::touchSpaceHeight = 640;
    auto sessions = makeSessions();
    sessions->start(config);

    kvtest::H264Probe probe;
    int decoded = 0;
    // A pop that brings no packet uses up a try as well, so the loop ends even if the stream never
    // arrives.
    for (int tries = 0; decoded < 10 && tries < 400; ++tries) {
        kvcast::FrameQueue::Popped popped = m_queue->popPacket();
        if (!popped.ok)
            continue;
        const QByteArray unit(reinterpret_cast<const char*>(popped.packet.bytes.data()),
                              qsizetype(popped.packet.bytes.size()));
        if (decoded == 0) {
            // A decoder cannot begin in mid-stream. The first packet must be a key frame that
            // brings its sequence and picture parameter sets, NAL types 7 and 8, along with the
            // IDR slice, type 5.
            QVERIFY(popped.packet.key);
            QCOMPARE(popped.packet.seq, 1u);
            QVERIFY(popped.packet.hasNal(7) && popped.packet.hasNal(8) && popped.packet.hasNal(5));
        }
        const auto result = probe.decode(unit);
        QVERIFY(result.accepted);
        // One packet holds exactly one picture: neither a part of one nor several.
        QCOMPARE(result.frames, 1);
        QCOMPARE(result.width, 360);
        QCOMPARE(result.height, 640);
        ++decoded;
    }
    QCOMPARE(decoded, 10);
    // The device reported its touch space after authentication.
    QCOMPARE(kvcast::touchSpaceWidth.load(), 750);
    QCOMPARE(kvcast::touchSpaceHeight.load(), 1334);

    const QJsonArray conns = m_sim->inspect("media?sbid=" + QString::fromStdString(config.sbid));
    // One device has two sockets, media and control, and only the media one may ask for the
    // stream.
    QCOMPARE(conns.size(), 2);
    int streams = 0;
    for (const QJsonValue& c : conns) {
        if (c.toObject().value("via").toString() == "media") {
            ++streams;
            QCOMPARE(c.toObject().value("streamRequests").toInt(), 1);  // once per media connection
            QCOMPARE(c.toObject().value("stream").toObject().value("w").toInt(), 360);
        }
    }
    QCOMPARE(streams, 1);
    sessions->stop(false);
    QCOMPARE(m_taken.load(), 0);
}

void tst_CastSessions::touchesOnBothConnections()
{
    const CastConfig config = startStream(1);
    auto sessions = makeSessions();
    sessions->start(config);
    QTRY_VERIFY(sessions->mediaConnected() && sessions->controlConnected());
    QTRY_VERIFY(m_queue->size() > 0);  // the media connection's stream runs: it is "media" at kv-sim now

    // The coordinates differ in every step, so a lost, repeated or swapped touch can be told
    // apart.
    const QList<kvtest::TouchStep> steps{{"touch/down", {5, 6}}, {"touch/move", {7, 8}}, {"touch/up", {9, 10}}};
    for (const auto& step : steps) {
        const std::string message = kvcast::touchMessage(step.first, step.second.x(), step.second.y());
        QVERIFY(sessions->sendControlText(message));
        QVERIFY(sessions->sendMediaText(message));
    }
    QJsonArray got;
    // Three steps on two connections make six touches. The assignment inside the macro keeps the
    // last answer for the comparison below.
    QTRY_COMPARE((got = m_sim->inspect("touches?sbid=" + QString::fromStdString(config.sbid))).size(), 6);
    // Compared for each socket by itself, since the order between two independent connections is
    // not fixed.
    kvtest::compareTouchesPerSocket(got, steps);
    // A failed check inside the helper only leaves the helper, so the test has to stop here by
    // itself.
    if (QTest::currentTestFailed())
        return;
    sessions->stop(false);
    QVERIFY(!sessions->sendControlText("{}"));  // nothing is published after a stop
}

void tst_CastSessions::fingerLiftAtStop()
{
    const CastConfig config = startStream(2);
    auto sessions = makeSessions();
    sessions->start(config);
    QTRY_VERIFY(sessions->controlConnected());
    QVERIFY(sessions->sendControlText(kvcast::touchMessage("touch/down", 100, 200)));
    // With true, stop sends a closing touch/up for the finger that is still down, before the
    // control connection goes away.
    sessions->stop(true);
    QJsonArray got;
    // The touch sent above and the lift added by stop.
    QTRY_COMPARE((got = m_sim->inspect("touches?sbid=" + QString::fromStdString(config.sbid))).size(), 2);
    QCOMPARE(got.at(1).toObject().value("action").toString(), QStringLiteral("touch/up"));
    // The lift carries x 0, not the 100 of the touch before it.
    QCOMPARE(got.at(1).toObject().value("x").toInt(), 0);
    QCOMPARE(got.at(1).toObject().value("via").toString(), QStringLiteral("control"));
    QCOMPARE(m_taken.load(), 0);
}

void tst_CastSessions::relayRoomReceives()
{
    CastConfig config = startStream(3);
    // Two rooms with different followers, so the messages of the first and second relay connection
    // are counted separately.
    const QString first = openRoom(4), second = openRoom(5);
    // kv-sim listens on 127.0.0.1 only: the relay under another name is reached by the loopback retry.
    config.relayUrl = QStringLiteral("ws://127.0.0.2:%1/relay").arg(m_sim->userPort()).toStdString();
    config.relayId = first.toStdString();
    auto sessions = makeSessions();
    sessions->start(config);
    QTRY_VERIFY(sessions->relayConnected());
    // Group touches give the position as fractions of the screen, and the room has to receive the
    // text unchanged.
    const std::string touch = kvcast::groupTouchMessage("down", 0.25, 0.75);
    QVERIFY(sessions->sendRelayText(touch));
    QJsonArray got;
    QTRY_COMPARE((got = m_sim->inspect("relay?id=" + first)).size(), 1);
    QCOMPARE(got.at(0).toObject().value("text").toString().toStdString(), touch);

    sessions->stopRelay();  // relay off from the shell leaves media and control up
    QVERIFY(!sessions->relayConnected());
    QVERIFY(sessions->mediaConnected() && sessions->controlConnected());
    // The relay can be started by itself for another room while media and control keep running.
    sessions->startRelay(config.relayUrl, second.toStdString());
    QTRY_VERIFY(sessions->relayConnected());
    QVERIFY(sessions->sendRelayText(touch));
    QTRY_COMPARE(m_sim->inspect("relay?id=" + second).size(), 1);
    sessions->stop(false);
    QCOMPARE(m_taken.load(), 0);
}

void tst_CastSessions::takeoverRaisesNoticeOnce()
{
    const CastConfig config = startStream(4);
    auto sessions = makeSessions();
    sessions->start(config);
    QTRY_VERIFY(sessions->mediaConnected() && sessions->controlConnected());
    // Connected on this side does not mean the simulator has registered both sockets yet. The
    // takeover must wait for that, or it might not find both to close.
    QTRY_COMPARE(m_sim->inspect("media?sbid=" + QString::fromStdString(config.sbid)).size(), 2);
    // Another client starts the device's stream and connects: kv-sim closes both older sockets.
    const CastConfig other = startStream(4);
    kvtest::WsProbe probe;
    std::string error;
    QVERIFY(probe.connect(QString::fromStdString(other.mediaUrl), error));
    // The probe presents the new stream's token, as a second viewer would.
    QVERIFY(probe.sendText(QByteArray::fromStdString(kvcast::authMessage(other.mediaToken))));
    QTRY_VERIFY(!sessions->mediaConnected() && !sessions->controlConnected());
    // Two sockets were closed, yet they count as one takeover.
    QTRY_COMPARE(m_taken.load(), 1);
    sessions->stop(false);
    // Stopping afterwards must not raise the notice again.
    QCOMPARE(m_taken.load(), 1);
}

void tst_CastSessions::stopWhileStreamingRaisesNothing()
{
    const CastConfig config = startStream(5);
    auto sessions = makeSessions();
    sessions->start(config);
    // Several queued packets show that the stream is flowing when the stop comes.
    QTRY_VERIFY(m_queue->size() > 2);
    sessions->stop(false);
    QVERIFY(!sessions->mediaConnected() && !sessions->controlConnected());
    // A close that comes from stop() is not a takeover.
    QCOMPARE(m_taken.load(), 0);
    // A new start after a stop works as the first did.
    sessions->start(startStream(5));
    QTRY_VERIFY(sessions->mediaConnected() && sessions->controlConnected());
    sessions->stop(false);
    QCOMPARE(m_taken.load(), 0);
}

void tst_CastSessions::stopWhileConnectingIsPrompt()
{
    // Takes the TCP connections and never answers their upgrade requests.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> accepted;
    // One signal may stand for several waiting connections, so the loop takes all of them. It runs
    // while the polling below processes events.
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            accepted << s;
    });
    CastConfig config;
    config.mediaUrl = QStringLiteral("ws://127.0.0.1:%1/media/x").arg(silent.serverPort()).toStdString();
    config.mediaToken = "t";
    config.relayUrl = QStringLiteral("ws://127.0.0.1:%1/relay").arg(silent.serverPort()).toStdString();
    config.relayId = "1";
    auto sessions = makeSessions();
    sessions->start(config);
    // The control connection has no address of its own in the config; it goes to the server of the
    // media URL, which makes three with the relay.
    QTRY_COMPARE(accepted.size(), 3);  // control, media and relay are all waiting for an answer

    sessions->stop(false);
    // stop() came back while the server still holds every connection: it waited for none of them.
    QCoreApplication::processEvents();
    // Checked after a pass of the event loop, so a close that had already arrived would show as a
    // changed state.
    for (QTcpSocket* s : accepted)
        QCOMPARE(s->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(m_taken.load(), 0);

    // The abandoned attempts publish nothing when their server finally answers.
    for (QTcpSocket* s : accepted)
        s->abort();
    // Goes to the real simulator with the same object, so the abandoned attempts must not get in
    // the way of the new connections.
    sessions->start(startStream(0));
    QTRY_VERIFY(sessions->mediaConnected() && sessions->controlConnected());
    sessions->stop(false);
    QCOMPARE(m_taken.load(), 0);
}

void tst_CastSessions::oversizedMessageDisconnects()
{
    QWebSocketServer server(QStringLiteral("big"), QWebSocketServer::NonSecureMode);
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // Owns the accepted sockets. Qt makes them children of the server, so this list is declared
    // after it and destroyed first.
    std::vector<std::unique_ptr<QWebSocket>> peers;
    connect(&server, &QWebSocketServer::newConnection, this, [&] {
        while (QWebSocket* s = server.nextPendingConnection()) {
            peers.emplace_back(s);
            // The socket is also the context object, so the handler is disconnected when the
            // socket is destroyed.
            connect(s, &QWebSocket::textMessageReceived, s, [s](const QString& text) {
                // Media and control both connect here, but only the socket that asks for the
                // stream gets the message, which is one byte over the limit.
                if (text.contains("screen/stream"))
                    s->sendBinaryMessage(QByteArray(int(kvcast::kMaxSessionMessage) + 1, '\x01'));
            });
        }
    });
    CastConfig config;
    config.mediaUrl = QStringLiteral("ws://127.0.0.1:%1/media/x").arg(server.serverPort()).toStdString();
    config.mediaToken = "t";
    auto sessions = makeSessions();
    sessions->start(config);
    // The connection must be seen up first, or the wait for its loss would pass at once.
    QTRY_VERIFY(sessions->mediaConnected());
    QTRY_VERIFY_WITH_TIMEOUT(!sessions->mediaConnected(), 20000);
    QTRY_COMPARE(m_taken.load(), 1);  // the media socket is gone
    // No part of the rejected message may reach the queue.
    QCOMPARE(m_queue->size(), std::size_t(0));
    // The server lives on this thread and must answer the control socket's close meanwhile.
    auto stopped = std::async(std::launch::async, [&] { sessions->stop(false); });
    // Polled with a zero wait so that events are processed in between; a blocking wait would hold
    // the thread that has to answer the close.
    QTRY_VERIFY(stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready);
}

QTEST_GUILESS_MAIN(tst_CastSessions)
#include "tst_cast_sessions.moc"
