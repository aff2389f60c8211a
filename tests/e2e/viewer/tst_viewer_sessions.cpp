// The real viewer's sessions against kv-sim: a socket closed by the other side raises the
// session-taken notice once per start, also when both go at the same instant; the relay URL from the
// command line reaches kv-sim's relay room, over the loopback when the named host cannot be reached.
#include "media/ws_probe.h"
#include "viewer_run.h"

#include <QtTest>

using kvtest::SimProcess;
using kvtest::ViewerRun;

namespace {

// Another client starts the device's stream and joins it: kv-sim closes the older sockets.
bool takeOver(ViewerRun& run, kvtest::WsProbe& probe)
{
    const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + run.token().toUtf8()},
                                                    {"token", run.token().toUtf8()}};
    SimProcess::post(run.sim().adminBase() + "/websocket/stop", "sbid=" + run.sbid().toUtf8(),
                     "application/x-www-form-urlencoded", auth);
    const auto start =
        SimProcess::post(run.sim().adminBase() + "/websocket/start", "sbid=" + run.sbid().toUtf8() + "&player=h264",
                         "application/x-www-form-urlencoded", auth);
    const QJsonObject data = start.json.value("data").toObject();
    std::string error;
    if (!probe.connect(data.value("ws").toString(), error)) {
        qWarning() << start.body << error.c_str();
        return false;
    }
    return probe.sendText(R"({"action":"websocket/connect","body":{"token":")" + data.value("token").toString().toUtf8()
                          + "\"}}");
}

// A relay room of kv-sim that repeats onto the device itself: its URL and id.
QPair<QString, QString> openRoom(ViewerRun& run)
{
    const auto reply =
        SimProcess::post(run.sim().adminBase() + "/device.group_session.json", "ids=" + run.sbid().toUtf8(),
                         "application/x-www-form-urlencoded",
                         {{"Authorization", "Bearer " + run.token().toUtf8()}, {"token", run.token().toUtf8()}});
    const QJsonObject data = reply.json.value("data").toObject();
    return {data.value("relay_url").toString(), data.value("relay_id").toVariant().toString()};
}

}  // namespace

class tst_ViewerSessions : public QObject {
    Q_OBJECT
private slots:
    void sessionTakenOnce_data();
    void sessionTakenOnce();
    void relayReachesTheRoom_data();
    void relayReachesTheRoom();
};

void tst_ViewerSessions::sessionTakenOnce_data()
{
    QTest::addColumn<bool>("takenOver");
    QTest::addColumn<QByteArray>("closedLine");
    QTest::newRow("media socket dropped") << false << QByteArray("session taken by other client (media-closed)");
    QTest::newRow("both taken by another client") << true << QByteArray("session taken by other client (");
}

void tst_ViewerSessions::sessionTakenOnce()
{
    QFETCH(bool, takenOver);
    QFETCH(QByteArray, closedLine);
    ViewerRun run;
    QVERIFY2(run.startSim(takenOver ? QStringList() : QStringList{"--media-fault", "dropAfter=20"}),
             qPrintable(run.error()));
    QVERIFY2(run.startViewer(), qPrintable(run.error()));
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("FIRST_FRAME native").isEmpty(), 20000);

    kvtest::WsProbe probe;
    if (takenOver) {
        QVERIFY(takeOver(run, probe));
        QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("ms ctl ws closed").isEmpty(), 20000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("ms media ws closed").isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("session taken by other client").isEmpty(), 20000);
    QCOMPARE(run.logLines("session taken by other client").size(), 1);
    QVERIFY2(run.logLines("session taken by other client").first().contains(closedLine), run.log().constData());
    // The control socket outlives a dropped media socket; the notice leaves the window up.
    QCOMPARE(run.logLines("ms ctl ws closed").size(), takenOver ? 1 : 0);
    QCOMPARE(run.viewer().state(), QProcess::Running);
}

void tst_ViewerSessions::relayReachesTheRoom_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("knownRoom");
    QTest::addColumn<QByteArray>("connectedLine");
    QTest::newRow("room on loopback") << "127.0.0.1" << true << QByteArray("ms relay connected\n");
    QTest::newRow("unreachable host, loopback retry")
        << "127.0.0.2" << true << QByteArray("ms relay connected via 127.0.0.1\n");
    QTest::newRow("room kv-sim does not know") << "127.0.0.1" << false << QByteArray("ms relay connected\n");
}

void tst_ViewerSessions::relayReachesTheRoom()
{
    QFETCH(QString, host);
    QFETCH(bool, knownRoom);
    QFETCH(QByteArray, connectedLine);
    ViewerRun run;
    QVERIFY2(run.startSim(), qPrintable(run.error()));
    auto [url, id] = openRoom(run);
    QVERIFY2(url.startsWith("ws://127.0.0.1:") && !id.isEmpty(), qPrintable(url));
    const QString loopbackUrl = url + "?id=" + (knownRoom ? id : "no-such-room");
    url.replace("127.0.0.1", host);
    QVERIFY2(run.startViewer({"--relay-url", url, "--relay-id", knownRoom ? id : "no-such-room"}),
             qPrintable(run.error()));

    QTRY_VERIFY_WITH_TIMEOUT(run.log().contains(connectedLine), 20000);
    QVERIFY2(run.log().contains("ms relay ready (checkbox follows shell/user)\n"), run.log().constData());
    if (host != "127.0.0.1") {
        QVERIFY(run.log().contains("ms relay connect fail: "));
        QVERIFY2(run.log().contains("ms relay retry " + loopbackUrl.toUtf8() + "\n"), run.log().constData());
    }
    if (!knownRoom) {
        // kv-sim closes a socket for a room it never opened.
        QTRY_VERIFY_WITH_TIMEOUT(run.log().contains("ms relay closed\n"), 20000);
        return;
    }
    // The room keeps the socket while the stream runs.
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("bin n=90 ").isEmpty(), 20000);
    QVERIFY2(!run.log().contains("relay closed"), run.log().constData());
    QVERIFY(run.logLines("session taken").isEmpty());
}

QTEST_GUILESS_MAIN(tst_ViewerSessions)
#include "tst_viewer_sessions.moc"
