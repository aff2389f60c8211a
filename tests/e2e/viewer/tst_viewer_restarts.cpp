// The real viewer's stream restarts against kv-sim: a quality change (the same level right after
// start does nothing; "超清" restarts at its rates; four failed starts show their box and the same
// level may be chosen again), the device switch (wrap-around both ways, a current id missing from
// the list, one device, no list, a failed start) and the reconnect (the device's stream component
// back after a while, or the box after four attempts; two quick clicks start one). Closing the
// window during a restart's wait ends the program normally with no restart step after it.
#include "platform/desk/desk.h"
#include "recorded_request.h"
#include "viewer_chrome_lines.h"
#include "viewer_run.h"

#include <QtTest>

using kvtest::menuItemLine;
using kvtest::qualityChipLine;
using kvtest::recordedValue;
using kvtest::sideButtonLine;
using kvtest::ViewerRun;

namespace {

// The staff list's ids in the backend's order.
QStringList deviceIds(ViewerRun& run)
{
    const auto list = kvtest::SimProcess::post(run.sim().adminBase() + "/ops.device.list.json", "page=1&pagesize=200",
                                               "application/x-www-form-urlencoded", {{"token", run.token().toUtf8()}});
    QStringList ids;
    for (const QJsonValue& row : list.json["data"]["list"].toArray())
        ids << QString::number(row["devId"].toInteger());
    return ids;
}

QString castWindowTitle()
{
    const kv::desk::Handle window = kv::desk::findWindow(std::string("KvPcCast"), std::nullopt);
    return window ? QString::fromStdString(kv::desk::windowTitle(window).value_or("")) : QString();
}

bool startLive(ViewerRun& run, const QStringList& simArgs = {}, const QStringList& viewerArgs = {})
{
    if (!run.startSim(simArgs) || !run.startViewer(viewerArgs, "kv-pc-cast-closable"))
        return false;
    return QTest::qWaitFor([&run] { return !run.logLines("FIRST_FRAME native").isEmpty(); }, 20000);
}

// Starts and stops of the stream since a request, as "start <id>" / "stop <id>".
QStringList streamRequests(ViewerRun& run, qint64 since)
{
    QStringList seen;
    for (const QJsonValue& r : run.sim().requests({}, since)) {
        const QString route = r["route"].toString();
        if (route == "websocket/start" || route == "websocket/stop")
            seen << route.mid(10) + " " + recordedValue(r.toObject(), "sbid");
    }
    return seen;
}

}  // namespace

class tst_ViewerRestarts : public QObject {
    Q_OBJECT
private slots:
    void qualityAlreadyAtStartThenHigh();
    void qualityFailsFourTimesThenRetries();
    void switchWrapsBothWays();
    void switchRefusals_data();
    void switchRefusals();
    void reconnectWaitsForTheDevice();
    void reconnectGivesUp();
    void closingDuringARestart_data();
    void closingDuringARestart();
};

void tst_ViewerRestarts::qualityAlreadyAtStartThenHigh()
{
    ViewerRun run;
    // The chip starts at 标清 whatever the rates given.
    QVERIFY2(startLive(run, {}, {"--bps", "1000000", "--fps", "24"}), qPrintable(run.error()));
    run.send(qualityChipLine());
    run.send(menuItemLine(1));  // 标清
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("ms quality already 1").isEmpty(), 10000);

    const qint64 since = run.requestMark();
    run.send(qualityChipLine());
    run.send(menuItemLine(2));  // 超清
    QTRY_VERIFY_WITH_TIMEOUT(run.logLines("FIRST_FRAME native").size() == 2, 20000);
    const QByteArray restart = run.logAfter("ms quality -> 高 bps=2500000 fps=30 gop=100000");
    QVERIFY2(!restart.isEmpty(), run.log().constData());
    // The connecting state lasts until a frame of the new stream: its start comes first.
    QVERIFY2(restart.indexOf("websocket/start ok") < restart.indexOf("FIRST_FRAME native"), restart.constData());
    QVERIFY2(restart.contains("media sent screen/stream why=open 750x1334 bps=2500000 fps=30 gop=100000"),
             restart.constData());
    const QStringList seen = streamRequests(run, since);
    QVERIFY2(seen.size() >= 2 && seen.first() == "stop " + run.sbid() && seen.last() == "start " + run.sbid(),
             qPrintable(seen.join(", ")));
    bool high = false;
    for (const QJsonValue& socket : run.mediaSockets())
        high |= socket["via"] == "media" && socket["stream"]["bps"].toInt() == 2500000
            && socket["stream"]["fps"].toInt() == 30;
    QVERIFY(high);
    QVERIFY(run.logLines("test box").isEmpty());
}

void tst_ViewerRestarts::qualityFailsFourTimesThenRetries()
{
    ViewerRun run;
    QVERIFY2(startLive(run), qPrintable(run.error()));
    QVERIFY(run.sim().addFault({{"route", "websocket/start"}, {"code", 500}, {"msg", "推流服务繁忙"}, {"times", 4}}));
    run.send("answer ok");
    run.send(qualityChipLine());
    run.send(menuItemLine(2));
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("test box 云机|画质切换失败，请重试或重连。").isEmpty(), 20000);
    QCOMPARE(run.logLines("quality restart start failed attempt").size(), 4);
    QCOMPARE(run.logLines("quality restart retry").size(), 3);
    QCOMPARE(run.logLines("quality restart start failed: ").size(), 1);

    // The same level again: the restart is retried, and this time the stream comes back.
    run.send(qualityChipLine());
    run.send(menuItemLine(2));
    QTRY_VERIFY_WITH_TIMEOUT(run.logLines("FIRST_FRAME native").size() == 2, 20000);
    QCOMPARE(run.logLines("ms quality -> 高 ").size(), 2);
    QVERIFY(run.logLines("quality already").isEmpty());
}

void tst_ViewerRestarts::switchWrapsBothWays()
{
    ViewerRun run;
    QVERIFY2(startLive(run), qPrintable(run.error()));
    const QStringList ids = deviceIds(run);
    QCOMPARE(ids.size(), 3);
    QCOMPARE(ids.first(), run.sbid());
    QCOMPARE(castWindowTitle(), "iPhone(" + ids[0] + ")");

    // 上一台 on the first device: the last one.
    qint64 since = run.requestMark();
    run.send(sideButtonLine(2));
    run.send(menuItemLine(0));
    QTRY_VERIFY_WITH_TIMEOUT(run.logLines("FIRST_FRAME native").size() == 2, 20000);
    QCOMPARE(castWindowTitle(), "iPhone(" + ids[2] + ")");
    const QStringList first = streamRequests(run, since);
    QCOMPARE(first.first(), "stop " + ids[0]);
    QCOMPARE(first.last(), "start " + ids[2]);
    QJsonArray all = run.sim().requests({}, since);
    qint64 stoppedAt = 0, startedAt = 0;
    for (const QJsonValue& r : all) {
        if (r["route"] == "websocket/stop" && recordedValue(r.toObject(), "sbid") == ids[0] && !stoppedAt)
            stoppedAt = r["atMs"].toInteger();
        if (r["route"] == "websocket/start" && recordedValue(r.toObject(), "sbid") == ids[2])
            startedAt = r["atMs"].toInteger();
    }
    QVERIFY2(startedAt - stoppedAt >= 200, qPrintable(QString::number(startedAt - stoppedAt)));
    QVERIFY(run.log().contains("ms switch " + ids[0].toUtf8() + " -> " + ids[2].toUtf8() + "\n"));
    QVERIFY(!run.sim().inspect("media?sbid=" + ids[2]).isEmpty());

    // 下一台 on the last device: the first one again.
    since = run.requestMark();
    run.send(sideButtonLine(2));
    run.send(menuItemLine(1));
    QTRY_VERIFY_WITH_TIMEOUT(run.logLines("FIRST_FRAME native").size() == 3, 20000);
    QCOMPARE(castWindowTitle(), "iPhone(" + ids[0] + ")");
    QCOMPARE(streamRequests(run, since).first(), "stop " + ids[2]);
    QCOMPARE(streamRequests(run, since).last(), "start " + ids[0]);
    QVERIFY(run.logLines("test box").isEmpty());
}

void tst_ViewerRestarts::switchRefusals_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("switched");  // the title names the next device
    QTest::newRow("one device") << QStringList{"--devices", "1"} << QJsonObject() << "没有可切换的其它设备" << false;
    QTest::newRow("no device list") << QStringList() << QJsonObject{{"route", "ops.device.list.json"}, {"status", 500}}
                                    << "无法拉取设备列表" << false;
    QTest::newRow("the new device's start fails")
        << QStringList() << QJsonObject{{"route", "websocket/start"}, {"code", 500}, {"msg", "设备离线"}, {"times", 1}}
        << "切换失败，请重试" << true;
}

void tst_ViewerRestarts::switchRefusals()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QJsonObject, fault);
    QFETCH(QString, box);
    QFETCH(bool, switched);
    ViewerRun run;
    QVERIFY2(startLive(run, simArgs), qPrintable(run.error()));
    const QStringList ids = deviceIds(run);
    if (!fault.isEmpty())
        QVERIFY(run.sim().addFault(fault));
    run.send("answer ok");
    run.send(sideButtonLine(2));
    run.send(menuItemLine(1));  // 下一台
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("test box").isEmpty(), 20000);
    QCOMPARE(run.logLines("test box"), QList<QByteArray>{"test box 云机|" + box.toUtf8()});
    // After a failed start both titles name the device the configuration holds now.
    QCOMPARE(castWindowTitle(), "iPhone(" + (switched ? ids[1] : ids[0]) + ")");
    if (switched)
        QVERIFY(run.log().contains("switch start failed: "));
    // Nothing is busy afterwards: a switch can be asked for again.
    run.send("answer ok");
    run.send(sideButtonLine(2));
    run.send(menuItemLine(1));
    QTRY_VERIFY_WITH_TIMEOUT(run.logLines("test box").size() == 2 || run.logLines("FIRST_FRAME native").size() == 2,
                             20000);
    QVERIFY(run.logLines("switch busy").isEmpty());
}

void tst_ViewerRestarts::reconnectWaitsForTheDevice()
{
    ViewerRun run;
    QVERIFY2(startLive(run), qPrintable(run.error()));
    const qint64 since = run.requestMark();
    run.send(sideButtonLine(0));
    run.send(menuItemLine(2));  // 重连
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("ms reconnect_stream_async: notify server").isEmpty(), 10000);
    run.send(sideButtonLine(0));
    run.send(menuItemLine(2));  // a second click while it runs
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("ms reconnect_stream_async: done").isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(run.logLines("FIRST_FRAME native").size() == 2, 20000);
    QCOMPARE(run.logLines("reconnect busy, skip").size(), 1);
    const QJsonArray reconnects = run.sim().requests("device.reconnect.json", since);
    QCOMPARE(reconnects.size(), 1);
    QCOMPARE(recordedValue(reconnects.first().toObject(), "ids"), run.sbid());
    // kv-sim's device is away for 3 s: the first attempt after the 2.2 s wait is refused.
    QVERIFY2(run.logLines("ms reconnect retry 1: ").size() == 1, run.log().constData());
    QVERIFY(run.logLines("reconnect retry 2").isEmpty());
    QVERIFY(run.logLines("test box").isEmpty());
}

void tst_ViewerRestarts::reconnectGivesUp()
{
    ViewerRun run;
    QVERIFY2(startLive(run), qPrintable(run.error()));
    QVERIFY(run.sim().addFault({{"route", "websocket/start"}, {"code", 500}, {"msg", "真机重启中"}, {"times", 10}}));
    run.send("answer ok");
    run.send(sideButtonLine(0));
    run.send(menuItemLine(2));
    QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("test box").isEmpty(), 30000);
    QCOMPARE(run.logLines("test box").first(), QByteArray("test box 云机|重连失败，真机可能仍在重启，请稍后重试。"));
    QCOMPARE(run.logLines("reconnect retry").size(), 4);
    QCOMPARE(run.logLines("reconnect failed: ").size(), 1);
}

void tst_ViewerRestarts::closingDuringARestart_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("during the reconnect's wait") << "reconnect";
    QTest::newRow("during a quality retry") << "quality";
}

void tst_ViewerRestarts::closingDuringARestart()
{
    QFETCH(QString, operation);
    ViewerRun run;
    QVERIFY2(startLive(run), qPrintable(run.error()));
    if (operation == "reconnect") {
        run.send(sideButtonLine(0));
        run.send(menuItemLine(2));
        QTRY_VERIFY_WITH_TIMEOUT(!run.sim().requests("device.reconnect.json").isEmpty(), 10000);
    } else {
        QVERIFY(run.sim().addFault({{"route", "websocket/start"}, {"code", 500}, {"msg", "忙"}, {"times", 10}}));
        run.send(qualityChipLine());
        run.send(menuItemLine(0));
        QTRY_VERIFY_WITH_TIMEOUT(!run.logLines("quality restart start failed attempt 1").isEmpty(), 10000);
    }
    const qint64 closedAt = run.requestMark();
    int exitCode = -1;
    QVERIFY(run.closeWindow(&exitCode));
    QCOMPARE(exitCode, 0);
    // No restart step after the close: no new stream asked for, no further attempt logged.
    QVERIFY(run.sim().requests("websocket/start", closedAt).isEmpty());
    QVERIFY(run.logLines("reconnect retry").isEmpty());
    QVERIFY(run.logLines("quality restart retry").size() <= 1);
    QVERIFY(run.logLines("quality restart start failed: ").isEmpty());
    QVERIFY(run.logLines("restart still running at shutdown").isEmpty());
}

QTEST_GUILESS_MAIN(tst_ViewerRestarts)
#include "tst_viewer_restarts.moc"
