// The shell opening, raising and tracking real viewers against kv-sim: the controller in this process
// and the real shell program, each starting the real kv-pc-cast.
#include "app/AppController.h"
#include "castlink/cast_window_lookup.h"
#include "sim_process.h"
#include "viewer_pids.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

using kvtest::SimProcess;

using kvtest::procFile;
using kvtest::viewerPids;

// Drives one controller through the life of its viewers: sign-in, refusals that start nothing, one
// viewer opened, raised and killed, then the limit of 30, and last the separate shell program. The
// slots share the controller and the simulator and run in declaration order, so later ones build
// on earlier state: the closing test needs the viewer that the opening test left running, and the
// limit test needs the count back at 0. The limit test destroys the controller, so the slot after
// it must not touch it. The controller's own count, flag and status text are checked against real
// windows and process ids.
class TestOpenCast : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 60,
                    .fixedPorts = true}};
    std::unique_ptr<AppController> app;

    QString deviceAt(int row) { return app->deviceModel()->idAt(row); }

    int rowOf(const QString& id) { return app->deviceModel()->indexOfId(id); }

    // Reads the flag by raw role number: 263 is Qt::UserRole (256) + 7, so it has to follow the
    // numbering of the model's roles.
    bool castOpen(const QString& id)
    {
        return app->deviceModel()->data(app->deviceModel()->index(rowOf(id)), 263).toBool();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        app = std::make_unique<AppController>();
        app->setCastExe(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-pc-cast"));
        app->setUsername(QStringLiteral("ops"));
        app->login(QStringLiteral("staff-pw"));
        QTRY_VERIFY_WITH_TIMEOUT(app->statusText().contains(QStringLiteral("台设备")), 15000);
        // The limit test uses rows 0 to 30, so 31 devices are the least it can work with.
        QVERIFY(app->deviceModel()->rowCount() >= 31);
    }

    void refusalsBeforeStarting()
    {
        // A second controller that never signs in, so the shared one keeps its session.
        AppController loggedOut;
        loggedOut.openCast(QStringLiteral("1"));
        QCOMPARE(loggedOut.statusText(), QStringLiteral("未登录"));
        app->openCast(QStringLiteral("   "));
        QCOMPARE(app->statusText(), QStringLiteral("无设备"));
        // Kept so the real path can be put back; the following slots start real viewers through
        // it.
        const QString exe = app->castExe();
        app->setCastExe(QStringLiteral("/nonexistent/kv-pc-cast"));
        app->openCast(deviceAt(0));
        QCOMPARE(app->statusText(), QStringLiteral("投屏组件缺失，请重新安装"));
        QCOMPARE(app->openCastCount(), 0);
        app->setCastExe(exe);
    }

    void opensOneViewerThenRaisesIt()
    {
        const QString id = deviceAt(0);
        sim.reset();
        // The padded id must end up as the same device: the flag, the window and the second click
        // below all use the bare id.
        app->openCast(QStringLiteral("  ") + id + QStringLiteral(" "));
        QCOMPARE(app->statusText(), QStringLiteral("正在打开云机…"));
        QCOMPARE(app->openCastCount(), 1);
        QVERIFY(castOpen(id));
        // A second click while it starts is debounced.
        app->openCast(id);
        QCOMPARE(app->openCastCount(), 1);
        // The count and the flag change as soon as the viewer is started; its window comes later
        // and has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(findCastWindow(id) != 0, 15000);
        QCOMPARE(viewerPids(id).size(), 1);
        // The viewer asked kv-sim for the device's stream.
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("websocket/start")).isEmpty(), 10000);

        // The token is in the viewer's environment and nowhere on its command line.
        const qint64 pid = viewerPids(id).first();
        const QByteArray cmdline = procFile(pid, "cmdline");
        // Entries in /proc environ are separated by NUL bytes; "KV_WEB_TOKEN=" is 13 characters,
        // so mid(13) leaves just the value.
        const QList<QByteArray> environ = procFile(pid, "environ").split('\0');
        QByteArray token;
        for (const QByteArray& var : environ)
            if (var.startsWith("KV_WEB_TOKEN="))
                token = var.mid(13);
        // An empty token would count as contained in any command line, so it is ruled out before
        // the next check.
        QVERIFY(!token.isEmpty());
        QVERIFY(!cmdline.contains(token));
        QVERIFY(cmdline.contains(QByteArray("--log-file")));
        QVERIFY(cmdline.contains(QByteArray("cast-") + id.toUtf8() + ".log"));

        // The log may already hold raises, so only growth beyond this size proves that the click
        // below raised something.
        const auto raisesBefore = kv::desk::raiseLog().size();
        app->openCast(id);
        QCOMPARE(app->statusText(), QStringLiteral("云机已打开，已切到前台"));
        QCOMPARE(app->openCastCount(), 1);
        QCOMPARE(viewerPids(id).size(), 1);
        QTRY_VERIFY(kv::desk::raiseLog().size() > raisesBefore);
        QCOMPARE(kv::desk::raiseLog().back().window, findCastWindow(id));
    }

    void closingTheViewerClearsTheFlag()
    {
        const QString id = deviceAt(0);
        QVERIFY(castOpen(id));
        QSignalSpy count(app.get(), &AppController::openCastCountChanged);
        for (const qint64 pid : viewerPids(id))
            ::kill(pid_t(pid), SIGTERM);
        // The signal comes from outside the controller, which learns of the exit through its event
        // loop; hence the wait instead of a direct comparison.
        QTRY_COMPARE_WITH_TIMEOUT(app->openCastCount(), 0, 10000);
        QVERIFY(!castOpen(id));
        QCOMPARE(app->statusText(), QStringLiteral("投屏已关闭"));
    }

    void theThirtyFirstIsRefused()
    {
        // Rows 0 to 29 fill the limit. Row 30 is the thirty-first device and must change neither
        // the count nor its own flag.
        for (int row = 0; row < 30; ++row)
            app->openCast(deviceAt(row));
        QCOMPARE(app->openCastCount(), 30);
        app->openCast(deviceAt(30));
        QCOMPARE(app->statusText(), QStringLiteral("同时最多 30 路投屏"));
        QCOMPARE(app->openCastCount(), 30);
        QVERIFY(!castOpen(deviceAt(30)));
        QList<qint64> pids;
        for (int row = 0; row < 30; ++row) {
            // The count rises before the processes can be seen, so each pid is awaited. All are
            // collected now because the controller is gone when they are checked.
            QTRY_VERIFY_WITH_TIMEOUT(!viewerPids(deviceAt(row)).isEmpty(), 10000);
            pids << viewerPids(deviceAt(row));
        }
        // The controller ends every viewer it started itself; none is left to die with its QProcess.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process")));
        // The checks after this do not wait: each viewer must have ended and been reaped when the
        // destructor returns, since even a zombie keeps its /proc entry.
        app.reset();
        for (const qint64 pid : std::as_const(pids))
            QVERIFY2(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), qPrintable(QString::number(pid)));
    }

    void shellOpensTheDeviceAfterAutomaticLogin()
    {
        QProcess shell;
        // The first device the customer sees.
        const QString token = sim.customerToken(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        const SimProcess::Reply list =
            SimProcess::get(sim.userBase() + QStringLiteral("/client/device_list?page=1&pagesize=200"),
                            {{"Authorization", "Bearer " + token.toUtf8()}});
        const QString sbid = list.json.value(QStringLiteral("data"))
                                 .toArray()
                                 .first()
                                 .toObject()
                                 .value(QStringLiteral("sbid"))
                                 .toString();
        // A missing field anywhere in the reply gives an empty string here, and the shell would
        // then have no device to open.
        QVERIFY(!sbid.isEmpty());
        shell.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_pc_shell"),
                    {QStringLiteral("--user"), QStringLiteral("alice"), QStringLiteral("--pass"),
                     QStringLiteral("cust-pw"), QStringLiteral("--open-sbid"),
                     QStringLiteral(" ") + sbid + QStringLiteral(" ")});
        QVERIFY(shell.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(findCastWindow(sbid) != 0, 20000);
        // Taken while the shell runs: killed with SIGKILL, it gets no chance to end its viewer, so
        // the test does that by pid.
        const QList<qint64> pids = viewerPids(sbid);
        QCOMPARE(pids.size(), 1);
        // The shell's own password was wiped from its command line; the viewer never got the token there.
        QVERIFY(!procFile(shell.processId(), "cmdline").contains("cust-pw"));
        QVERIFY(procFile(pids.first(), "cmdline").contains("--shell-pid"));
        shell.kill();
        shell.waitForFinished();
        for (const qint64 pid : pids)
            ::kill(pid_t(pid), SIGKILL);
    }
};

QTEST_MAIN(TestOpenCast)
#include "tst_open_cast.moc"
