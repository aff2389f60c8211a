// Stream start and stop for both roles, as the viewer sends them (form body, Bearer and token headers).

#include "sim_process.h"

#include <QTest>
#include <QUrl>

using kvtest::SimProcess;

// The tests share one simulator and its running streams. Those that start a stream stop the device
// beforehand and again at the end, so they do not depend on the order in which they run.
class tst_SimStreams : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startGivesUrlAndToken_data();
    void startGivesUrlAndToken();
    void heldUntilStopped();
    void refusals_data();
    void refusals();

private:
    // Sends the login token in both headers. onAdmin picks the port, not the role: with the
    // default, customers' calls go to the admin port as well.
    SimProcess::Reply call(const QString& token, const QString& route, const QByteArray& body, bool onAdmin = true);
    // The first device the customer holds and shares with nobody.
    QString firstDeviceOf(const QString& token);

    std::unique_ptr<SimProcess> m_sim;
    QString m_staff, m_alice, m_bob;
};

void tst_SimStreams::initTestCase()
{
    m_sim = std::make_unique<SimProcess>(
        kvtest::SimOptions{.staff = {{"ops", "pw"}}, .customers = {{"alice", "pa"}, {"bob", "pb"}}, .devices = 60});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    // The logins happen once, and every test reuses these three tokens.
    m_staff = m_sim->staffToken("ops", "pw");
    m_alice = m_sim->customerToken("alice", "pa");
    m_bob = m_sim->customerToken("bob", "pb");
}

SimProcess::Reply tst_SimStreams::call(const QString& token, const QString& route, const QByteArray& body, bool onAdmin)
{
    return SimProcess::post((onAdmin ? m_sim->adminBase() : m_sim->userBase()) + "/" + route, body,
                            "application/x-www-form-urlencoded",
                            {{"Authorization", "Bearer " + token.toUtf8()}, {"token", token.toUtf8()}});
}

QString tst_SimStreams::firstDeviceOf(const QString& token)
{
    const auto r = SimProcess::get(m_sim->userBase() + "/client/device_list?token=" + token);
    for (const QJsonValue& v : r.json.value("data").toArray()) {
        // Missing fields read as 0 and as an empty string, so an entry with neither field counts
        // as the customer's own. When no entry fits, the result is an empty string.
        if (v.toObject().value("isShared").toInt() == 0 && v.toObject().value("auth").toString().isEmpty())
            return v.toObject().value("sbid").toString();
    }
    return {};
}

void tst_SimStreams::startGivesUrlAndToken_data()
{
    QTest::addColumn<bool>("staff");
    QTest::newRow("staff, admin port") << true;
    QTest::newRow("customer, user port") << false;
}

void tst_SimStreams::startGivesUrlAndToken()
{
    QFETCH(bool, staff);
    const QString token = staff ? m_staff : m_alice;
    // Staff use alice's device too, because the lookup goes through the customer's device list on
    // the user port.
    const QString sbid = firstDeviceOf(m_alice);
    QVERIFY(!sbid.isEmpty());
    const QByteArray ids = "sbid=" + sbid.toUtf8() + "&id=" + sbid.toUtf8();

    // Clears a stream that may still be running, since a start would then be refused. Stopping an
    // idle device must also answer 200.
    QCOMPARE(call(token, "websocket/stop", ids, staff).status, 200);
    const SimProcess::Reply r = call(token, "websocket/start", ids + "&player=h264", staff);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("code").toInt(), 200);
    const QJsonObject data = r.json.value("data").toObject();
    const QUrl ws(data.value("ws").toString());
    QCOMPARE(ws.scheme(), QStringLiteral("ws"));
    QCOMPARE(ws.host(), QStringLiteral("127.0.0.1"));
    // The stream address names the user port in both rows, even when the start was sent to the
    // admin port.
    QCOMPARE(ws.port(), int(m_sim->userPort()));
    QCOMPARE(ws.path(), "/media/" + sbid);
    QCOMPARE(data.value("host").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(data.value("port").toInt(), int(m_sim->userPort()));
    const QString mediaToken = data.value("token").toString();
    QVERIFY(mediaToken.size() >= 32);
    // The stream gets a token of its own; the login token must not be handed back in its place.
    QVERIFY(mediaToken != token);

    const SimProcess::Reply stop = call(token, "websocket/stop", ids, staff);
    QCOMPARE(stop.json.value("code").toInt(), 200);
    QCOMPARE(stop.json.value("data").toObject().value("stopped"), QJsonValue(true));
}

void tst_SimStreams::heldUntilStopped()
{
    const QString sbid = firstDeviceOf(m_alice);
    const QByteArray body = "id=" + sbid.toUtf8();  // id alone names the device too
    // The reply is ignored: this only makes sure the device is idle.
    call(m_alice, "websocket/stop", body);
    const QString first =
        call(m_alice, "websocket/start", body).json.value("data").toObject().value("token").toString();
    QVERIFY(!first.isEmpty());

    // A second start while the first stream runs is refused with the text the viewer retries on.
    const SimProcess::Reply again = call(m_staff, "websocket/start", body);
    QCOMPARE(again.status, 200);
    QCOMPARE(again.json.value("code").toInt(), 500);
    QVERIFY(again.json.value("msg").toString().contains(QStringLiteral("已启动")));

    // Staff can end a stream that alice started. The second stop finds nothing running and is
    // still answered, with stopped set to false, so repeating a stop does no harm.
    QCOMPARE(call(m_staff, "websocket/stop", body).json.value("data").toObject().value("stopped"), QJsonValue(true));
    QCOMPARE(call(m_staff, "websocket/stop", body).json.value("data").toObject().value("stopped"), QJsonValue(false));
    const QString second =
        call(m_alice, "websocket/start", body).json.value("data").toObject().value("token").toString();
    // A new start must issue a new token and not repeat that of the ended stream.
    QVERIFY(!second.isEmpty() && second != first);
    call(m_alice, "websocket/stop", body);
}

void tst_SimStreams::refusals_data()
{
    // A role name that refusals() turns into a token; an empty one stands for a caller who is not
    // logged in.
    QTest::addColumn<QString>("who");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("body");  // %1: a device of alice's own
    QTest::addColumn<int>("code");

    QTest::newRow("no token") << ""
                              << "websocket/start"
                              << "sbid=%1&id=%1&player=h264" << 401;
    QTest::newRow("stop without token") << ""
                                        << "websocket/stop"
                                        << "sbid=%1&id=%1" << 401;
    QTest::newRow("no device id") << "alice"
                                  << "websocket/start"
                                  << "player=h264" << 400;
    // Staff are used here so that the 404 comes from the device not existing and not from whose it
    // is.
    QTest::newRow("unknown device") << "staff"
                                    << "websocket/start"
                                    << "sbid=42&id=42&player=h264" << 404;
    // Someone else's device gives the same 404 as one that does not exist, so bob cannot tell from
    // the code which it is.
    QTest::newRow("another customer's device") << "bob"
                                               << "websocket/start"
                                               << "sbid=%1&id=%1&player=h264" << 404;
    QTest::newRow("another customer's stop") << "bob"
                                             << "websocket/stop"
                                             << "sbid=%1&id=%1" << 404;
    // The body is otherwise the same as one that starts a stream, so the 400 is down to the player
    // value.
    QTest::newRow("other player") << "alice"
                                  << "websocket/start"
                                  << "sbid=%1&id=%1&player=vp8" << 400;
}

void tst_SimStreams::refusals()
{
    QFETCH(QString, who);
    QFETCH(QString, route);
    QFETCH(QString, body);
    QFETCH(int, code);
    // For an empty name both headers are still sent, with nothing in "token" and only "Bearer " in
    // the other.
    const QString token = who == "staff" ? m_staff : who == "alice" ? m_alice : who == "bob" ? m_bob : "";
    const QString sbid = firstDeviceOf(m_alice);
    // arg() replaces both %1 marks with the same id. Bodies without a mark stay as they are, and
    // Qt only prints a warning. All rows go to the admin port.
    const SimProcess::Reply r = call(token, route, body.arg(sbid).toUtf8());
    // Refusals on known routes keep HTTP 200, so a client has to read the code in the body.
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("code").toInt(), code);
    QCOMPARE(r.json.value("success"), QJsonValue(false));
}

QTEST_GUILESS_MAIN(tst_SimStreams)
#include "tst_sim_streams.moc"
