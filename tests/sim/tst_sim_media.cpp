// kv-sim's media sockets through the viewer's own WebSocket client: authentication with the media
// token, the stream (SPS/PPS/IDR first, real H.264 at the asked size, capture times), touches on the
// media and control connections, the relay, faults and the message bound.

#include "h264_probe.h"
#include "sim_process.h"
#include "touch_record.h"
#include "ws_probe.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

using kvtest::SimProcess;
using kvtest::WsProbe;

namespace {

// No message, or one that is not a JSON object, gives an empty object. Callers read "code" with a
// default of -1 where 0 means success, so that a missing reply is not taken for a good one.
QJsonObject parse(const std::optional<WsProbe::Message>& m)
{
    return m ? QJsonDocument::fromJson(m->bytes).object() : QJsonObject();
}

// The token is put in as it is, without JSON escaping, so it must not contain quotes or
// backslashes.
QByteArray connectMessage(const QString& token)
{
    return R"({"action":"websocket/connect","body":{"token":")" + token.toUtf8() + R"("}})";
}

// The default gop keeps later key frames out of a test: 100000 frames at 30 a second are about 55
// minutes. Key frames seen after the first unit must then come from a new request.
QByteArray streamMessage(int w, int h, int fps = 30, int gop = 100000)
{
    return QStringLiteral(R"({"action":"screen/stream","body":{"w":%1,"h":%2,"bps":800000,"fps":%3,"gop":%4}})")
        .arg(w)
        .arg(h)
        .arg(fps)
        .arg(gop)
        .toUtf8();
}

QByteArray touchMessage(const char* action, int x, int y)
{
    return QStringLiteral(R"({"action":"%1","body":{"x":%2,"y":%3,"finger":0}})").arg(action).arg(x).arg(y).toUtf8();
}

}  // namespace

// The tests share one simulator, apart from the one on command line faults, which starts its own.
// They pick devices by position in m_devices; a stream is started anew in each test, so none
// depends on a socket left by another.
class tst_SimMedia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void authentication_data();
    void authentication();
    void streamDecodesAtAskedSize_data();
    void streamDecodesAtAskedSize();
    void everyStreamRequestStartsWithKey();
    void touchesRecordedPerConnection();
    void takeOverClosesOlderStream();
    void faults_data();
    void faults();
    void faultFromCommandLine();
    void oversizedMessageDisconnects();
    void relayRepeatsTouches_data();
    void relayRepeatsTouches();
    void unknownRelayPaths();

private:
    // What a client needs to join a stream: the device, the socket's address and the media token,
    // which is not the staff token in m_token.
    struct Started {
        QString sbid, url, token;
    };
    // A fresh stream of the given device (stopped first), as the viewer starts one.
    Started startStream(int device = 0);
    // Connected and authenticated.
    bool open(WsProbe& ws, const Started& s);

    // Created in initTestCase() and kept until the test object goes.
    std::unique_ptr<SimProcess> m_sim;
    QString m_token;
    // Device ids as text, in the order the simulator listed them.
    QStringList m_devices;
};

void tst_SimMedia::initTestCase()
{
    m_sim = std::make_unique<SimProcess>(kvtest::SimOptions{.staff = {{"ops", "pw"}}, .devices = 12});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_token = m_sim->staffToken("ops", "pw");
    QVERIFY(!m_token.isEmpty());
    // One page of 20 takes in all 12 devices. The staff token is sent in both headers.
    const auto r = SimProcess::post(m_sim->adminBase() + "/ops.device.list.json", "page=1&pagesize=20",
                                    "application/x-www-form-urlencoded",
                                    {{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}});
    const QByteArray body = r.body;
    // devId arrives as a JSON number and is read as a 64-bit integer, so long ids are not cut when
    // turned into text.
    for (const QJsonValue& v : r.json.value("data").toObject().value("list").toArray())
        m_devices << QString::number(v.toObject().value("devId").toInteger());
    // On a short list the start of the raw reply is put in the failure message, which tells a
    // refused request from an empty list.
    QVERIFY2(m_devices.size() >= 4, body.left(300).constData());
}

tst_SimMedia::Started tst_SimMedia::startStream(int device)
{
    const QString sbid = m_devices.at(device);
    // If the start fails, the missing fields give empty strings here and the failure shows up
    // later, when the caller connects.
    const QJsonObject data = m_sim->freshStream(m_token, sbid);
    return {sbid, data.value("ws").toString(), data.value("token").toString()};
}

// Leaves the socket ready for stream and touch messages. False if the connection, the sending or
// the authentication fails; the error text is dropped, so tests that want it call connect()
// themselves.
bool tst_SimMedia::open(WsProbe& ws, const Started& s)
{
    std::string error;
    if (!ws.connect(s.url, error) || !ws.sendText(connectMessage(s.token)))
        return false;
    // The default of -1 makes a missing reply count as a refusal.
    return parse(ws.nextText()).value("code").toInt(-1) == 0;
}

void tst_SimMedia::authentication_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<bool>("accepted");
    // Stands for the real token, which is not known yet when the rows are built; authentication()
    // puts it in.
    QTest::newRow("media token") << QByteArray() << true;
    QTest::newRow("wrong token") << connectMessage("not-the-token") << false;
    QTest::newRow("empty token") << connectMessage("") << false;
    // A valid message in itself, refused just because nothing has authenticated the socket before
    // it.
    QTest::newRow("stream before authentication") << streamMessage(320, 240) << false;
    QTest::newRow("not JSON") << QByteArray("hello") << false;
}

void tst_SimMedia::authentication()
{
    QFETCH(QByteArray, first);
    QFETCH(bool, accepted);
    const Started s = startStream();
    QVERIFY(!s.url.isEmpty() && !s.token.isEmpty());
    WsProbe ws;
    std::string error;
    QVERIFY2(ws.connect(s.url, error), error.c_str());
    // The token exists only after startStream(), so the accepted row's message is made here.
    QVERIFY(ws.sendText(first.isEmpty() ? connectMessage(s.token) : first));
    const QJsonObject reply = parse(ws.nextText());
    if (accepted) {
        QCOMPARE(reply.value("code").toInt(-1), 0);
        // The accepted reply carries the touch space. The touch tests rely on this size: (749,
        // 1333) is its last point.
        QCOMPARE(reply.value("w").toInt(), 750);
        QCOMPARE(reply.value("h").toInt(), 1334);
        // Still open after 200 ms, so the acceptance is not followed by a close.
        QVERIFY(!ws.waitEnded(std::chrono::milliseconds(200)));
    } else {
        // A missing code would read as 0 here and fail as well. The refusal must also keep the
        // screen size to itself.
        QCOMPARE(reply.value("code").toInt(), 401);
        QVERIFY(!reply.contains("w"));
        QVERIFY(ws.waitEnded());  // refused sockets are closed
    }
}

void tst_SimMedia::streamDecodesAtAskedSize_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("expectW");
    QTest::addColumn<int>("expectH");
    QTest::newRow("default size") << 750 << 1334 << 750 << 1334;
    QTest::newRow("small") << 360 << 640 << 360 << 640;
    QTest::newRow("full-size screen, encoded in slices") << 1080 << 1920 << 1080 << 1920;
    // H.264 video in the usual 4:2:0 format stores colour at half the width and height, which
    // calls for even sides: 481 by 853 becomes 480 by 852.
    QTest::newRow("odd sides rounded down") << 481 << 853 << 480 << 852;
}

void tst_SimMedia::streamDecodesAtAskedSize()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, expectW);
    QFETCH(int, expectH);
    const Started s = startStream(1);
    WsProbe ws;
    QVERIFY(open(ws, s));
    QVERIFY(ws.sendText(streamMessage(w, h)));
    const QJsonObject reply = parse(ws.nextText());
    QCOMPARE(reply.value("code").toInt(-1), 0);
    QVERIFY2(!reply.contains("w") && !reply.contains("h"), "the stream reply must not look like a touch space");

    // One decoder for the whole run, as the units after the first build on the pictures before
    // them.
    kvtest::H264Probe probe;
    quint64 lastFrame = 0;
    for (int i = 0; i < 12; ++i) {
        const auto unit = ws.nextBinary();
        QVERIFY(unit);
        // The set of NAL unit types found in this unit; 7 is SPS, 8 is PPS and 5 is an IDR slice.
        const std::set<int> types = kvtest::nalTypes(unit->bytes);
        if (i == 0) {
            QVERIFY(types.count(7) && types.count(8) && types.count(5));  // SPS, PPS and IDR in one unit
        } else {
            QVERIFY(!types.count(7));  // key frames only on request with this interval
        }
        const auto stamp = kvtest::captureStamp(unit->bytes);
        QVERIFY(stamp);
        // Frame numbers must rise but may skip. With lastFrame starting at 0, the first number has
        // to be at least 1.
        QVERIFY(stamp->frame > lastFrame);
        lastFrame = stamp->frame;
        // Microseconds divided by 1000 are compared with the current time in milliseconds. The
        // wide margin of a minute is enough to show that the stamp is wall clock time and not a
        // count from some other start.
        QVERIFY(qAbs(stamp->captureUs / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60000);
        // Each stage after the one before, and the frame sent within a second of its capture.
        QVERIFY(stamp->captureUs <= stamp->paintedUs && stamp->paintedUs <= stamp->convertedUs);
        QVERIFY(stamp->convertedUs <= stamp->encodedUs && stamp->encodedUs <= stamp->sentUs);
        QVERIFY(stamp->sentUs - stamp->captureUs < 1000000);
        const auto decoded = probe.decode(unit->bytes);
        QVERIFY(decoded.accepted);
        QCOMPARE(decoded.frames, 1);  // no B-frames, no delay: one picture per unit
        QCOMPARE(decoded.width, expectW);
        QCOMPARE(decoded.height, expectH);
    }
}

void tst_SimMedia::everyStreamRequestStartsWithKey()
{
    const Started s = startStream(1);
    WsProbe ws;
    QVERIFY(open(ws, s));
    QVERIFY(ws.sendText(streamMessage(320, 568)));
    // Two units are taken first, so the second request arrives in the middle of a running stream
    // and not at its start.
    QVERIFY(ws.nextBinary());
    QVERIFY(ws.nextBinary());
    QVERIFY(ws.sendText(streamMessage(320, 568)));
    QVERIFY(ws.nextText());  // the second request's reply; units before it are skipped with it
    // A new decoder that has seen nothing of the stream, so a unit leaning on earlier pictures
    // would not decode.
    kvtest::H264Probe probe;
    const auto unit = ws.nextBinary();
    QVERIFY(unit);
    const std::set<int> types = kvtest::nalTypes(unit->bytes);
    QVERIFY(types.count(7) && types.count(8) && types.count(5));
    QCOMPARE(probe.decode(unit->bytes).frames, 1);  // decodable without anything before it

    // A width given as text is answered with 400 instead of being read as some number.
    QVERIFY(ws.sendText(R"({"action":"screen/stream","body":{"w":"wide","h":10}})"));
    // Picture units may arrive ahead of the reply, so the filter passes over binary messages.
    QCOMPARE(parse(ws.next([](const auto& m) { return !m.binary; })).value("code").toInt(), 400);
}

void tst_SimMedia::touchesRecordedPerConnection()
{
    const Started s = startStream(2);
    WsProbe media, control;
    QVERIFY(open(control, s));
    QVERIFY(open(media, s));
    QVERIFY(media.sendText(streamMessage(240, 428)));
    // Waits until the stream is really running before any touch is sent.
    QVERIFY(media.nextBinary());

    // The highest sequence number recorded so far, or 0 for none. Asking for touches since then
    // leaves out those of earlier tests on the shared simulator.
    const qint64 since = [&] {
        const QJsonArray all = m_sim->inspect("touches");
        return all.isEmpty() ? 0 : all.last().toObject().value("seq").toInteger();
    }();
    // The viewer sends each touch on control first, then on media.
    const QList<kvtest::TouchStep> steps{{"touch/down", {10, 20}}, {"touch/move", {30, 40}}, {"touch/up", {749, 1333}}};
    // Each step goes out on both sockets before the next one starts. The last step touches (749,
    // 1333), the far corner of the 750 by 1334 touch space.
    for (const auto& step : steps) {
        QVERIFY(control.sendText(touchMessage(step.first, step.second.x(), step.second.y())));
        QVERIFY(media.sendText(touchMessage(step.first, step.second.x(), step.second.y())));
    }
    QJsonArray got;
    // Three steps on two sockets make 6 records. The assignment sits inside the polled expression,
    // so got ends up holding the very list whose size matched.
    QTRY_COMPARE((got = m_sim->inspect(QStringLiteral("touches?sbid=%1&since=%2").arg(s.sbid).arg(since))).size(), 6);
    int controlNumber = -1, mediaNumber = -1;
    kvtest::compareTouchesPerSocket(got, steps, &controlNumber, &mediaNumber);
    // A failed check inside the helper returns from the helper only, so this test has to leave by
    // itself.
    if (QTest::currentTestFailed())
        return;
    // Different connection numbers show that the touches were recorded per socket and not merged.
    QVERIFY(controlNumber != mediaNumber);
}

void tst_SimMedia::takeOverClosesOlderStream()
{
    const Started first = startStream(3);
    WsProbe old;
    QVERIFY(open(old, first));
    const Started second = startStream(3);
    // The new start has to hand out a new token; otherwise the next open() could pass on the old
    // one.
    QVERIFY(second.token != first.token);
    WsProbe fresh;
    QVERIFY(open(fresh, second));
    // The old socket ends and the new one outlives it: the closing must hit the earlier stream
    // alone.
    QVERIFY(old.waitEnded());
    QVERIFY(!fresh.waitEnded(std::chrono::milliseconds(200)));
}

void tst_SimMedia::faults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("unitsBeforeEnd");  // -1: the socket stays open
    QTest::newRow("drop after 5") << "dropAfter" << 5;
    QTest::newRow("stall after 3") << "stallAfter" << -1;
    QTest::newRow("corrupt unit 2") << "corruptAt" << -1;
    QTest::newRow("truncate unit 2") << "truncateAt" << -1;
}

void tst_SimMedia::faults()
{
    QFETCH(QString, fault);
    QFETCH(int, unitsBeforeEnd);
    const Started s = startStream(0);
    // The unit the fault applies to. It has to agree with the row names, and for dropAfter with
    // unitsBeforeEnd.
    const int at = fault == "dropAfter" ? 5 : fault == "stallAfter" ? 3 : 2;
    // Registered before the socket opens, so it is in force from the first unit. The fault's name
    // is itself the key, as in "dropAfter": 5 beside the "sbid".
    const auto added =
        SimProcess::post(QStringLiteral("http://127.0.0.1:%1/__sim/media_fault").arg(m_sim->adminPort()),
                         QJsonDocument(QJsonObject{{"sbid", s.sbid}, {fault, at}}).toJson(), "application/json");
    QCOMPARE(added.json.value("code").toInt(-1), 0);

    WsProbe ws;
    QVERIFY(open(ws, s));
    QVERIFY(ws.sendText(streamMessage(320, 568)));
    std::vector<QByteArray> units;
    // Only the dropAfter row has a positive count; -1 goes on to the cases where the socket stays
    // open.
    if (unitsBeforeEnd > 0) {
        // Reads until no unit comes. That alone could also be a pause, so waitEnded() then
        // confirms that the socket was closed.
        while (const auto unit = ws.nextBinary())
            units.push_back(unit->bytes);
        QVERIFY(ws.waitEnded());
        QCOMPARE(int(units.size()), unitsBeforeEnd);
        return;
    }
    if (fault == "stallAfter") {
        // From the client a stall looks like a slow stream, so the simulator is asked for its own
        // view.
        QTRY_VERIFY(m_sim->inspect("media?sbid=" + s.sbid).at(0).toObject().value("stalled").toBool());
        QCOMPARE(m_sim->inspect("media?sbid=" + s.sbid).at(0).toObject().value("framesSent").toInt(), 3);
        // A stalled stream stays connected, which is what sets it apart from a dropped one.
        QVERIFY(!ws.waitEnded(std::chrono::milliseconds(100)));
        return;
    }
    // A damaged unit 2: the decoder rejects it or conceals errors; the stream goes on.
    kvtest::H264Probe probe;
    for (int i = 1; i <= 4; ++i) {
        const auto unit = ws.nextBinary();
        QVERIFY(unit);
        const auto decoded = probe.decode(unit->bytes);
        // Unit 1 has to decode cleanly, so that trouble with unit 2 can be put down to the fault.
        // Units 3 and 4 just have to arrive: their pictures build on the damaged one.
        if (i == 1)
            QVERIFY(decoded.accepted && decoded.frames == 1 && !decoded.damaged);
        if (i == 2)
            QVERIFY2(!decoded.accepted || decoded.frames == 0 || decoded.damaged, "unit 2 decoded cleanly");
    }
}

void tst_SimMedia::faultFromCommandLine()
{
    // A value that is not a number must stop the simulator from starting, not leave it running
    // without the fault.
    SimProcess bad(kvtest::SimOptions{.staff = {{"ops", "pw"}}, .extraArgs = {"--media-fault", "dropAfter=x"}});
    QVERIFY(!bad.start());

    // Needs a simulator of its own, since the fault is given when the process starts.
    SimProcess sim(
        kvtest::SimOptions{.staff = {{"ops", "pw"}}, .devices = 3, .extraArgs = {"--media-fault", "dropAfter=2"}});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString token = sim.staffToken("ops", "pw");
    // The token of this simulator; m_token belongs to the shared one.
    const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + token.toUtf8()},
                                                    {"token", token.toUtf8()}};
    const auto list = SimProcess::post(sim.adminBase() + "/ops.device.list.json", "page=1&pagesize=1",
                                       "application/x-www-form-urlencoded", auth);
    const QString sbid = QString::number(
        list.json.value("data").toObject().value("list").toArray().at(0).toObject().value("devId").toInteger());
    // Starts the stream by a plain request to the simulator, which sends back the same "ws" and
    // "token" fields that startStream() reads.
    const auto started = SimProcess::post(sim.adminBase() + "/websocket/start",
                                          "sbid=" + sbid.toUtf8() + "&id=" + sbid.toUtf8() + "&player=h264",
                                          "application/x-www-form-urlencoded", auth);
    const QJsonObject data = started.json.value("data").toObject();
    WsProbe ws;
    QVERIFY(open(ws, {sbid, data.value("ws").toString(), data.value("token").toString()}));
    QVERIFY(ws.sendText(streamMessage(160, 284)));
    int units = 0;
    while (ws.nextBinary())
        ++units;
    QVERIFY(ws.waitEnded());
    // Exactly two units came before the close: the option given at the start works like the fault
    // posted in faults().
    QCOMPARE(units, 2);
}

void tst_SimMedia::oversizedMessageDisconnects()
{
    // The socket is authenticated before the large message goes out, so the close cannot be a
    // refusal of the first message.
    const Started s = startStream(2);
    WsProbe ws;
    QVERIFY(open(ws, s));
    // kv-sim may cut the socket before the whole message is out, so the send itself may fail.
    ws.sendText(QByteArray(2 << 20, 'x'));
    QVERIFY(ws.waitEnded());
}

void tst_SimMedia::relayRepeatsTouches_data()
{
    QTest::addColumn<QByteArray>("touch");
    QTest::addColumn<int>("repeats");  // on each of the two followers
    // The trailing zeros matter: the simulator's record is compared with these very bytes, so a
    // text that had been parsed and written anew would not match.
    QTest::newRow("numbers") << QByteArray(
        R"({"action":"group/touch","body":{"type":"down","relX":0.25000,"relY":0.75000,"finger":0}})")
                             << 1;
    // Text and null have to be turned down as positions. Were they read as 0, a touch would land
    // in the corner of both screens.
    QTest::newRow("text and null") << QByteArray(
        R"({"action":"group/touch","body":{"type":"down","relX":"abc","relY":null,"finger":0}})")
                                   << 0;
    // A single coordinate is not enough to place a touch.
    QTest::newRow("one missing") << QByteArray(R"({"action":"group/touch","body":{"type":"move","relX":0.5}})") << 0;
}

void tst_SimMedia::relayRepeatsTouches()
{
    QFETCH(QByteArray, touch);
    QFETCH(int, repeats);
    // A group-control room for two followers, as the shell asks for one.
    const QString followers = m_devices.at(4) + "," + m_devices.at(5);
    const auto room = SimProcess::post(m_sim->adminBase() + "/device.group_session.json", "ids=" + followers.toUtf8(),
                                       "application/x-www-form-urlencoded",
                                       {{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}});
    QCOMPARE(room.json.value("code").toInt(-1), 0);
    const QString relayUrl = room.json.value("data").toObject().value("relay_url").toString();
    const QString relayId = room.json.value("data").toObject().value("relay_id").toString();
    // The relay is served on the simulator's user port, not on the admin port that took the
    // request.
    QCOMPARE(relayUrl, QStringLiteral("ws://127.0.0.1:%1/relay").arg(m_sim->userPort()));
    QVERIFY(!relayId.isEmpty());

    WsProbe relay;
    std::string error;
    QVERIFY2(relay.connect(relayUrl + "?id=" + relayId, error), error.c_str());
    // Marks the end of the touches recorded so far, so the count below covers this row alone.
    const qint64 since = [&] {
        const QJsonArray all = m_sim->inspect("touches");
        return all.isEmpty() ? 0 : all.last().toObject().value("seq").toInteger();
    }();
    QVERIFY(relay.sendText(touch));
    QJsonArray got;
    // Recorded, and acted on in the same step.
    QTRY_COMPARE((got = m_sim->inspect("relay?id=" + relayId)).size(), 1);
    // Recorded byte for byte, even when the touch could not be placed.
    QCOMPARE(got.at(0).toObject().value("text").toString().toUtf8(), touch);
    // Repeated on each follower, in its touch space; a touch that cannot be placed on none.
    got = m_sim->inspect(QStringLiteral("touches?since=%1").arg(since));
    // Two followers give 2 records for the valid touch and none for the others. A single look is
    // enough, as the message is already known to be handled.
    QCOMPARE(got.size(), 2 * repeats);
    for (int i = 0; i < got.size(); ++i) {
        const QJsonObject t = got.at(i).toObject();
        // The repeats come in the order in which the ids were given: device 4 first, then device
        // 5.
        QCOMPARE(t.value("sbid").toString(), m_devices.at(4 + i));
        QCOMPARE(t.value("via").toString(), QStringLiteral("relay"));
        QCOMPARE(t.value("action").toString(), QStringLiteral("touch/down"));
        // The relative position is scaled to 750 by 1334 and halves are rounded up: 0.25 * 750 =
        // 187.5 gives 188, and 0.75 * 1334 = 1000.5 gives 1001.
        QCOMPARE(t.value("x").toInt(), 188);
        QCOMPARE(t.value("y").toInt(), 1001);
    }
}

void tst_SimMedia::unknownRelayPaths()
{
    std::string error;
    const QString base = QStringLiteral("ws://127.0.0.1:%1").arg(m_sim->userPort());
    // An unknown path, the relay without an id, and the relay with an id no room has.
    for (const char* path : {"/elsewhere", "/relay", "/relay?id=no-such-room"}) {
        WsProbe other;
        // The connection itself has to succeed; the refusal comes as a close afterwards. A failed
        // connect would therefore be an error here and not the expected result.
        QVERIFY2(other.connect(base + path, error), error.c_str());
        QVERIFY(other.waitEnded());
    }
}

// No window is used, so this runs on a plain core application without a display.
QTEST_GUILESS_MAIN(tst_SimMedia)
#include "tst_sim_media.moc"
