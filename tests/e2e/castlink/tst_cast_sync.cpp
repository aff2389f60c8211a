// Window sync, group-control rooms and the viewers' commands: the shell's controller in this process,
// real viewers it started, and kv-sim recording what reaches the devices.
#include "cast_group.h"
#include "castlink/cast_window_lookup.h"
#include "castlink/shell_cast_filter.h"
#include "core/data_paths.h"
#include "peer_process.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include <unistd.h>

using kvtest::CastGroup;

namespace {

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

QSet<QString> setOf(const QStringList& ids)
{
    return QSet<QString>(ids.cbegin(), ids.cend());
}

}  // namespace

class TestCastSync : public QObject {
    Q_OBJECT

    CastGroup group;

    AppController& app() { return group.app(); }
    QString d(int row) { return group.device(row); }

    // A tap in the viewer's video, and the devices kv-sim then saw touched. Every relay state with a
    // room makes the viewers connect to it anew, so a tap may fall into a hand-over and miss the
    // followers: it is repeated until every expected device is reached; a device outside them ends it.
    QSet<QString> tapAndSee(const QString& viewer, const QStringList& expectedIds)
    {
        const QSet<QString> expected = setOf(expectedIds);
        QSet<QString> touched;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const qint64 mark = group.touchMark();
            group.say(viewer, QStringLiteral("tap 100 200"));
            const bool reached =
                QTest::qWaitFor([&] { return (touched = group.touchedSince(mark)).contains(expected); }, 2000);
            if (reached || !QSet<QString>(touched).subtract(expected).isEmpty()) {
                // Anything that would arrive late is given a moment.
                QTest::qWait(300);
                return group.touchedSince(mark);
            }
        }
        return touched;
    }

    int relaySockets(const QString& room, bool open)
    {
        int count = 0;
        for (const QJsonValue& socket : group.sim().inspect(QStringLiteral("relay_sockets?id=") + room))
            count += socket.toObject().value(QStringLiteral("open")).toBool() == open;
        return count;
    }

    // The relay sockets change with every hand-over, so a state once reached is taken as it was
    // seen, never read again.
    template <typename Condition>
    static bool eventually(Condition condition)
    {
        return QTest::qWaitFor(condition, 30000);
    }

    // kv-sim's room settings (topLevel, holdClose).
    bool setRooms(const QByteArray& settings)
    {
        return group.sim()
                   .post(QStringLiteral("http://127.0.0.1:%1/__sim/rooms").arg(group.sim().adminPort()), settings,
                         "application/json")
                   .status
            == 200;
    }

    // The rooms of the relay sockets that are open, one entry per socket.
    QStringList openRelayRooms()
    {
        QStringList rooms;
        for (const QJsonValue& socket : group.sim().inspect(QStringLiteral("relay_sockets")))
            if (socket.toObject().value(QStringLiteral("open")).toBool())
                rooms << socket.toObject().value(QStringLiteral("room")).toString();
        return rooms;
    }

private slots:
    void initTestCase() { QVERIFY2(group.start(), qPrintable(group.error())); }

    void cleanup()
    {
        QVERIFY(group.closeAll());
        app().clearSelection();
        QVERIFY(!app().syncOn());
    }

    void windowSyncRepeatsTouchesAndEndsWithTheLastViewer()
    {
        QVERIFY(group.open({d(0), d(1)}));
        app().toggleSync();
        QVERIFY(app().syncOn());
        QCOMPARE(app().groupInfo(), QStringLiteral("窗口同步 · 2"));
        QCOMPARE(app().toast(), QStringLiteral("同步中 · 点主控画面，其它开窗会跟"));
        for (const QString& id : {d(0), d(1)})
            QVERIFY(group.waitLog(id, "COPYDATA relay on=1 url= id="));
        QCOMPARE(tapAndSee(d(0), {d(0), d(1)}), setOf({d(0), d(1)}));

        // Off from the shell: every viewer's flag goes, and none tells the shell.
        app().toggleSync();
        QCOMPARE(app().toast(), QStringLiteral("已关闭同步"));
        QVERIFY(app().groupInfo().isEmpty());
        for (const QString& id : {d(0), d(1)}) {
            QVERIFY(group.waitLog(id, "COPYDATA relay on=0"));
            QCOMPARE(group.logCount(id, "notify shell cmd=sync_off"), 0);
        }
        QCOMPARE(tapAndSee(d(1), {d(1)}), setOf({d(1)}));

        // The last viewer closing ends sync; the backend hears nothing of it.
        app().toggleSync();
        QVERIFY(app().syncOn());
        const qint64 mark = group.requestMark();
        QVERIFY(group.closeAll());
        QVERIFY(!app().syncOn());
        QVERIFY(app().groupInfo().isEmpty());
        QVERIFY(group.sim().requests(QStringLiteral("device.group_session.json"), mark).isEmpty());
    }

    void roomRepeatsTouchesOnTheFollowers()
    {
        QVERIFY(group.open({d(0)}));
        group.select({d(2), d(3)});
        const qint64 mark = group.requestMark();
        app().toggleSync();
        QTRY_VERIFY_WITH_TIMEOUT(app().syncOn(), 10000);
        QCOMPARE(app().groupInfo(), QStringLiteral("2 台跟机已进房"));
        QCOMPARE(app().statusText(), QStringLiteral("同步中 · 跟机 2"));
        QCOMPARE(app().toast(), QStringLiteral("同步中 · 2 台跟机"));
        QCOMPARE(group.commandIdsSince(QStringLiteral("device.group_session.json"), mark), setOf({d(2), d(3)}));
        QVERIFY(group.waitLog(d(0), "relay connected"));
        QCOMPARE(tapAndSee(d(0), {d(0), d(2), d(3)}), setOf({d(0), d(2), d(3)}));

        // A viewer opened meanwhile joins the room too.
        QVERIFY(group.open({d(4)}));
        QVERIFY(group.waitLog(d(4), "relay connected"));

        // A new room: each viewer leaves the old one and joins it.
        const QString firstRoom = group.sim()
                                      .inspect(QStringLiteral("relay_sockets"))
                                      .last()
                                      .toObject()
                                      .value(QStringLiteral("room"))
                                      .toString();
        group.select({d(5)});
        app().groupSelected();
        QTRY_COMPARE_WITH_TIMEOUT(app().groupInfo(), QStringLiteral("1 台跟机已进房"), 10000);
        QVERIFY(eventually([&] { return relaySockets(firstRoom, true) == 0; }));
        // The old room's sockets may close before the new room's first one connects.
        QString secondRoom;
        QVERIFY(eventually([&] {
            secondRoom = group.sim()
                             .inspect(QStringLiteral("relay_sockets"))
                             .last()
                             .toObject()
                             .value(QStringLiteral("room"))
                             .toString();
            return !secondRoom.isEmpty() && secondRoom != firstRoom;
        }));
        QVERIFY(eventually([&] { return relaySockets(secondRoom, true) == 2; }));

        // The same room again: each viewer connects anew.
        app().handleCastCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("sync_on")}});
        QVERIFY(eventually([&] { return relaySockets(secondRoom, false) >= 2; }));
        QVERIFY(eventually([&] { return relaySockets(secondRoom, true) == 2; }));
        QCOMPARE(tapAndSee(d(4), {d(4), d(0), d(5)}), setOf({d(4), d(0), d(5)}));
    }

    void aViewerStartingMeanwhileJoinsTheRoom()
    {
        QVERIFY(group.open({d(0)}));
        group.select({d(2)});
        // The room is made while the second viewer starts: it gets no relay options and learns the
        // room from the repeats of the relay state.
        app().openCast(d(1));
        app().toggleSync();
        QTRY_VERIFY_WITH_TIMEOUT(app().syncOn(), 10000);
        QVERIFY(!group.viewer(d(1))->arguments().contains(QStringLiteral("--relay-url")));
        QVERIFY(group.waitLog(d(1), "relay connected", 1, 20000));
        QVERIFY(group.waitLog(d(1), "ctl sent websocket/connect"));
        QCOMPARE(tapAndSee(d(1), {d(1), d(0), d(2)}), setOf({d(1), d(0), d(2)}));
    }

    void handOverWaitsOutAHeldCloseOffTheWindowThread()
    {
        QVERIFY(group.open({d(0)}));
        // cast_ready and the two repeats after the start have arrived.
        QVERIFY(group.waitLog(d(0), "COPYDATA relay", 3));
        QVERIFY(setRooms(R"({"holdClose":true})"));
        group.select({d(2)});
        app().toggleSync();
        QVERIFY(group.waitLog(d(0), "relay connected"));

        // The room changes: the shell is answered at once, and the viewer joins the new room once
        // its close of the old one has given up.
        group.select({d(3)});
        QElapsedTimer timer;
        timer.start();
        app().groupSelected();
        QTRY_COMPARE_WITH_TIMEOUT(app().groupInfo(), QStringLiteral("1 台跟机已进房"), 10000);
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(group.waitLog(d(0), "relay connected", 2));
        QVERIFY2(timer.elapsed() >= 1500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(tapAndSee(d(0), {d(0), d(3)}), setOf({d(0), d(3)}));
        QVERIFY(setRooms(R"({"holdClose":false})"));
    }

    void roomWithoutAViewerOpensTheMaster()
    {
        group.select({d(6), d(7), d(8)});
        const qint64 mark = group.requestMark();
        app().toggleSync();
        QCOMPARE(app().toast(), QStringLiteral("先打开一台主控云机"));
        QVERIFY(group.sim().requests(QStringLiteral("device.group_session.json"), mark).isEmpty());

        // The room's reply may carry it at its top level.
        QVERIFY(setRooms(R"({"topLevel":true})"));
        app().groupSelected();
        QTRY_VERIFY_WITH_TIMEOUT(app().syncOn(), 10000);
        QCOMPARE(group.commandIdsSince(QStringLiteral("device.group_session.json"), mark), setOf({d(6), d(7), d(8)}));
        QCOMPARE(app().openCastCount(), 1);
        QProcess* master = group.viewer(d(6));
        QVERIFY(master);
        QVERIFY(master->arguments().contains(QStringLiteral("--relay-url")));
        QVERIFY(group.waitLog(d(6), "relay connected", 1, 20000));
        QVERIFY(setRooms(R"({"topLevel":false})"));
    }

    void roomRefusals_data()
    {
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused with a message")
            << QJsonObject{{"route", "device.group_session.json"}, {"code", 500}, {"msg", "房间已满"}, {"times", 1}}
            << QStringLiteral("房间已满");
        QTest::newRow("transport error") << QJsonObject{{"route", "device.group_session.json"},
                                                        {"status", 502},
                                                        {"times", 1}}
                                         << QStringLiteral("群控进房失败");
        QTest::newRow("refused without a message")
            << QJsonObject{{"route", "device.group_session.json"},
                           {"body", QJsonObject{{"success", false}, {"msg", ""}}},
                           {"times", 1}}
            << QStringLiteral("群控进房失败");
        QTest::newRow("no relay id") << QJsonObject{
            {"route", "device.group_session.json"},
            {"data", QJsonObject{{"relay_url", "ws://127.0.0.1:9/relay"}, {"relay_id", ""}}},
            {"times", 1}} << QStringLiteral("群控未返回中转");
    }

    void roomRefusals()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, toast);
        QVERIFY(group.open({d(0)}));
        group.select({d(2)});
        QVERIFY(group.sim().addFault(fault));
        QSignalSpy busy(&app(), &AppController::busyChanged);
        app().toggleSync();
        QTRY_COMPARE_WITH_TIMEOUT(busy.size(), 2, 10000);
        QCOMPARE(app().statusText(), QStringLiteral("群控失败"));
        QCOMPARE(app().toast(), toast);
        QVERIFY(!app().syncOn());
    }

    // A viewer's open_cast opens that device; its toggle_sync turns sync on, and while sync is on
    // only repeats the relay state.
    void viewerOpensACastAndTogglesSync()
    {
        QVERIFY(group.open({d(0)}));
        app().handleCastCommand(QJsonObject{{"cmd", "open_cast"}, {"sbid", d(1)}});
        QCOMPARE(app().openCastCount(), 2);
        QVERIFY(group.waitLog(d(1), "ctl sent websocket/connect", 1, 20000));
        app().handleCastCommand(QJsonObject{{"cmd", "toggle_sync"}});
        QVERIFY(app().syncOn());
        QCOMPARE(app().groupInfo(), QStringLiteral("窗口同步 · 2"));
        QVERIFY(group.waitLog(d(0), "COPYDATA relay on=1"));
        const int repeats = group.logCount(d(1), "COPYDATA relay on=1");
        app().handleCastCommand(QJsonObject{{"cmd", "toggle_sync"}});
        QVERIFY(app().syncOn());
        QCOMPARE(app().groupInfo(), QStringLiteral("窗口同步 · 2"));
        QVERIFY(group.waitLog(d(1), "COPYDATA relay on=1", repeats + 1));
    }

    void commandsFromViewers()
    {
        QVERIFY(group.open({d(0), d(1)}));
        group.select({d(5)});

        // A device action with sync 1 goes to the union of ticked devices and open viewers.
        qint64 mark = group.requestMark();
        group.say(d(0), QStringLiteral("ctrl home"));
        QVERIFY(group.waitLog(d(0), "test notify taken=1"));
        QTRY_COMPARE_WITH_TIMEOUT(group.commandIdsSince(QStringLiteral("device.home.json"), mark),
                                  setOf({d(0), d(1), d(5)}), 10000);
        // Pasted text goes to the sender's device alone, the action passed on as received.
        mark = group.requestMark();
        group.say(d(0), QStringLiteral("ctrl %1 %2").arg(QStringLiteral("Paste"), hex(R"("text":"a\nb")")));
        QVERIFY(group.waitLog(d(0), "test notify taken=1", 2));
        QTRY_COMPARE_WITH_TIMEOUT(group.commandIdsSince(QStringLiteral("device.paste.json"), mark), setOf({d(0)}),
                                  10000);
        // The log names the command and the action, never the pasted text.
        QVERIFY(group.log(d(0)).contains("notify shell cmd=ctrl action=Paste taken=1"));
        QVERIFY(!group.log(d(0)).contains("a\\nb"));

        // The shell's pickers: the sender's device alone ticked, the shell raised, the dialog asked for.
        QSignalSpy picks(&app(), &AppController::pkgPickRequested);
        const auto raises = kv::desk::raiseLog().size();
        group.say(d(1), QStringLiteral("cmd pkg_pick"));
        group.say(d(1), QStringLiteral("raise"));
        QTRY_COMPARE_WITH_TIMEOUT(picks.size(), 1, 10000);
        QCOMPARE(app().deviceModel()->selectedIds(), QStringList{d(1)});
        QCOMPARE(app().pkgShelf(), QStringLiteral("public"));
        QTRY_VERIFY(kv::desk::raiseLog().size() > raises);
        QCOMPARE(kv::desk::raiseLog().back().window, group.shellHandle());
        group.say(d(0), QStringLiteral("cmd my_apps"));
        QTRY_COMPARE_WITH_TIMEOUT(picks.size(), 2, 10000);
        QCOMPARE(app().deviceModel()->selectedIds(), QStringList{d(0)});
        QCOMPARE(app().pkgShelf(), QStringLiteral("mine"));
        QSignalSpy appPicks(&app(), &AppController::appPickRequested);
        struct AppPrompt {
            int viewer;
            const char* cmd;
            const char* purpose;
        };
        for (const AppPrompt& prompt :
             {AppPrompt{1, "run_prompt", "run"}, AppPrompt{0, "uninstall_prompt", "uninstall"}}) {
            const auto before = kv::desk::raiseLog().size();
            group.say(d(prompt.viewer), QStringLiteral("cmd ") + QLatin1String(prompt.cmd));
            group.say(d(prompt.viewer), QStringLiteral("raise"));
            QTRY_VERIFY_WITH_TIMEOUT(!appPicks.isEmpty(), 10000);
            QCOMPARE(appPicks.takeFirst(), (QList<QVariant>{QLatin1String(prompt.purpose), d(prompt.viewer)}));
            QCOMPARE(app().deviceModel()->selectedIds(), QStringList{d(prompt.viewer)});
            QTRY_VERIFY(kv::desk::raiseLog().size() > before);
            QCOMPARE(kv::desk::raiseLog().back().window, group.shellHandle());
        }

        // cast_ready and sync_off repeat the relay state to every viewer the shell started.
        for (const char* cmd : {"cast_ready", "sync_off"}) {
            const int before = group.logCount(d(1), "COPYDATA relay on=0");
            group.say(d(0), QStringLiteral("cmd ") + QLatin1String(cmd));
            QVERIFY(group.waitLog(d(1), "COPYDATA relay on=0", before + 1));
        }

        // What the shell does not take is reported as not taken; an unknown command is taken.
        // home, paste, my_apps, uninstall_prompt, cast_ready and sync_off were all taken.
        QVERIFY(group.waitLog(d(0), "test notify taken=1", 6));
        const int taken = group.logCount(d(0), "test notify taken=1");
        group.say(d(0), QStringLiteral("notify ") + hex("not json at all"));
        group.say(d(0), QStringLiteral("notify ") + hex(R"({"cmd":"","sbid":"1"})"));
        group.say(d(0), QStringLiteral("cmd frobnicate"));
        QVERIFY(group.waitLog(d(0), "test notify taken=1", taken + 1));
        QCOMPARE(group.logCount(d(0), "test notify taken=0"), 2);
    }

    void filterTakesOnlyItsOwnViewers_data()
    {
        QTest::addColumn<quint64>("tag");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fromViewer");  // else from this process's own window
        QTest::addColumn<bool>("taken");
        const quint64 tag = kCastCopyDataTag;
        const QByteArray command = R"({"cmd":"frobnicate","sbid":"1"})";
        QTest::newRow("a viewer's command") << tag << command << true << true;
        QTest::newRow("wrong tag") << quint64(7) << command << true << false;
        QTest::newRow("length 0") << tag << QByteArray() << true << false;
        QTest::newRow("length 1") << tag << QByteArray("{") << true << false;
        QTest::newRow("bad JSON") << tag << QByteArray("{\"cmd\":") << true << false;
        QTest::newRow("empty cmd") << tag << QByteArray(R"({"sbid":"1"})") << true << false;
        QTest::newRow("not a viewer the shell started") << tag << command << false << false;
    }

    void filterTakesOnlyItsOwnViewers()
    {
        QFETCH(quint64, tag);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fromViewer);
        QFETCH(bool, taken);
        QVERIFY(group.open({d(0)}));
        const kv::desk::Handle viewerWindow = findCastWindow(d(0));
        kv::desk::CopyData data;
        data.to = group.shellHandle();
        data.tag = tag;
        data.bytes = bytes.toStdString();
        data.from = fromViewer ? viewerWindow : group.shellHandle();
        data.sender.pid = fromViewer ? pid_t(group.viewer(d(0))->processId()) : ::getpid();
        QCOMPARE(ShellCastFilter::installed()->filterCopyData(data), taken);
    }

    void foreignProcessesAreIgnored()
    {
        QVERIFY(group.open({d(0)}));
        const kv::desk::Handle viewerWindow = findCastWindow(d(0));
        PeerProcess stranger;
        QVERIFY(stranger.start());
        const kv::desk::Handle own = stranger.registerWindow(QStringLiteral("KvPcCast"), QStringLiteral("iPhone(x)"));
        const QString command = PeerProcess::hex(R"({"cmd":"sync_on","sbid":"1"})");
        // Naming the viewer's window as its own is refused by the desktop; its own window is no viewer of the shell.
        QCOMPARE(stranger.command(QStringLiteral("send %1 %2 %3 %4")
                                      .arg(viewerWindow)
                                      .arg(group.shellHandle())
                                      .arg(kCastCopyDataTag)
                                      .arg(command)),
                 QStringLiteral("sent none"));
        QCOMPARE(stranger.command(QStringLiteral("send %1 %2 %3 %4")
                                      .arg(own)
                                      .arg(group.shellHandle())
                                      .arg(kCastCopyDataTag)
                                      .arg(command)),
                 QStringLiteral("sent 0"));
        // Relay state from anyone but the viewer's shell is ignored.
        const QString relayOn =
            PeerProcess::hex("{\"on\":1,\"relay_id\":\"x\",\"relay_url\":\"ws://127.0.0.1:1/relay\"}");
        QCOMPARE(stranger.command(
                     QStringLiteral("send %1 %2 %3 %4").arg(own).arg(viewerWindow).arg(kCastCopyDataTag).arg(relayOn)),
                 QStringLiteral("sent 0"));
        QCOMPARE(group.logCount(d(0), "COPYDATA relay on=1"), 0);
        QVERIFY(!app().syncOn());
    }

    void viewersSyncEachOther()
    {
        QVERIFY(group.open({d(0), d(1), d(2)}));
        // Most of the shell's repeats of the relay state after the starts (off) are in: fewer cross the chip.
        for (const QString& id : {d(0), d(1), d(2)})
            QVERIFY(group.waitLog(id, "COPYDATA relay", 3));
        group.say(d(0), QStringLiteral("sync 1"));
        QVERIFY(group.waitLog(d(0), "sync local=1"));
        for (const QString& id : {d(1), d(2)})
            QVERIFY(group.waitLog(id, "sync peer=1"));
        // The shell takes the chip's sync_on as its own window sync.
        QTRY_VERIFY_WITH_TIMEOUT(app().syncOn(), 10000);
        QCOMPARE(app().groupInfo(), QStringLiteral("窗口同步 · 3"));
        QCOMPARE(tapAndSee(d(2), {d(0), d(1), d(2)}), setOf({d(0), d(1), d(2)}));

        // Off in one: off in the others by WM_CAST_PEER_SYNC, and the shell hears sync_off once.
        group.say(d(1), QStringLiteral("sync 0"));
        for (const QString& id : {d(0), d(2)})
            QVERIFY(group.waitLog(id, "sync peer=0"));
        QTRY_VERIFY_WITH_TIMEOUT(!app().syncOn(), 10000);
        QTest::qWait(300);
        int sent = 0;
        for (const QString& id : {d(0), d(1), d(2)})
            sent += group.logCount(id, "notify shell cmd=sync_off");
        QCOMPARE(sent, 1);
        QCOMPARE(tapAndSee(d(2), {d(2)}), setOf({d(2)}));

        // Alone, the chip only asks the shell, and the flag waits for its answer.
        for (const QString& id : {d(1), d(2)})
            group.viewer(id)->kill();
        QTRY_COMPARE_WITH_TIMEOUT(app().openCastCount(), 1, 10000);
        QTRY_COMPARE(int(kv::desk::windows().size()), 2);  // the shell's and the last viewer's
        const int turnedOn = group.logCount(d(0), "sync local=1");
        group.say(d(0), QStringLiteral("sync 1"));
        QVERIFY(group.waitLog(d(0), "sync request single-window, wait shell"));
        QTRY_COMPARE_WITH_TIMEOUT(app().toast(), QStringLiteral("再开一台云机，或勾选没开画面的跟机"), 10000);
        QTest::qWait(300);
        QCOMPARE(group.logCount(d(0), "sync local=1"), turnedOn);
    }

    void viewersStartedByHandStayApart()
    {
        QVERIFY(group.open({d(0), d(1)}));
        app().toggleSync();
        QVERIFY(group.waitLog(d(1), "COPYDATA relay on=1"));

        // Two viewers started by hand, with no shell named: they peer only with each other.
        QList<std::shared_ptr<QProcess>> byHand;
        for (const QString& id : {d(9), d(10)}) {
            auto process = std::make_shared<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KV_WEB_TOKEN"),
                       group.sim().staffToken(QStringLiteral("ops"), QStringLiteral("staff-pw")));
            process->setProcessEnvironment(env);
            process->start(app().castExe(),
                           {QStringLiteral("--api"), group.sim().adminBase(), QStringLiteral("--sbid"), id,
                            QStringLiteral("--log-file"),
                            logsDir() + QStringLiteral("/cast-") + id + QStringLiteral(".log")});
            QVERIFY(process->waitForStarted());
            byHand << process;
            QVERIFY(group.waitLog(id, "ctl sent websocket/connect", 1, 20000));
        }
        byHand.first()->write("sync 1\n");
        QVERIFY(group.waitLog(d(9), "sync local=1"));
        QVERIFY(group.waitLog(d(10), "sync peer=1"));
        // Their sync_on reached the shell's window and was not taken.
        QVERIFY(group.waitLog(d(9), "notify shell cmd=sync_on action= taken=0"));
        QCOMPARE(tapAndSee(d(0), {d(0), d(1)}), setOf({d(0), d(1)}));
        const qint64 mark = group.touchMark();
        byHand.first()->write("tap 100 200\n");
        QTRY_COMPARE_WITH_TIMEOUT(group.touchedSince(mark), setOf({d(9), d(10)}), 10000);
        QTest::qWait(300);
        QCOMPARE(group.touchedSince(mark), setOf({d(9), d(10)}));
        // The shell's relay state never reached them.
        QCOMPARE(group.logCount(d(9), "COPYDATA"), 0);
        for (const auto& process : byHand) {
            process->kill();
            process->waitForFinished();
        }
    }

    void broadcastSurvivesAStoppedViewer()
    {
        QVERIFY(group.open({d(0), d(1)}));
        QProcess* stopped = group.viewer(d(1));
        ::kill(pid_t(stopped->processId()), SIGSTOP);
        group.select({d(3)});
        QElapsedTimer timer;
        timer.start();
        app().toggleSync();
        QTRY_VERIFY_WITH_TIMEOUT(app().syncOn(), 10000);
        // The stopped viewer holds each broadcast for at most its time-out.
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        QStringList rooms;
        QVERIFY(eventually([&] { return (rooms = openRelayRooms()).size() == 1; }));
        const QString firstRoom = rooms.first();
        // The room changes while it is stopped; once continued it ends in the current one.
        group.select({d(4)});
        app().groupSelected();
        QTRY_COMPARE_WITH_TIMEOUT(app().groupInfo(), QStringLiteral("1 台跟机已进房"), 10000);
        QVERIFY(eventually([&] { return (rooms = openRelayRooms()).size() == 1 && rooms.first() != firstRoom; }));
        const QString room = rooms.first();
        ::kill(pid_t(stopped->processId()), SIGCONT);
        app().handleCastCommand(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("cast_ready")}});
        QVERIFY(eventually([&] { return openRelayRooms() == QStringList{room, room}; }));
        QCOMPARE(tapAndSee(d(1), {d(1), d(0), d(4)}), setOf({d(1), d(0), d(4)}));
    }
};

QTEST_MAIN(TestCastSync)
#include "tst_cast_sync.moc"
