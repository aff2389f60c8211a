// The real shell program signed in to kv-sim with two real viewers it opened, ended by SIGTERM: it
// leaves through its normal path (its window closes, the event loop ends, the controller ends its
// viewers) within 3 s, with exit code 0, and leaves no viewer behind.
#include "castlink/cast_window_lookup.h"
#include "core/data_paths.h"
#include "signed_in_controller.h"
#include "sim_process.h"
#include "viewer_pids.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using kvtest::SimProcess;
using kvtest::viewerPids;

class TestShellSignal : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 8, .fixedPorts = true}};
    QProcess shell;
    QStringList ids;

    // A copy of the shell whose root document is its own window plus two viewers opened once signed
    // in, as a click on two tiles opens them (a file qml/Main.qml beside the program replaces the root).
    QString shellWithTwoViewers()
    {
        const QString folder = qEnvironmentVariable("KV_TEST_SCRATCH") + QStringLiteral("/prog");
        const QString bin = qEnvironmentVariable("KV_BIN_DIR");
        if (!QDir().mkpath(folder + QStringLiteral("/qml"))
            || !QFile::copy(bin + QStringLiteral("/kv_pc_shell"), folder + QStringLiteral("/kv_pc_shell")))
            return {};
        QFile root(folder + QStringLiteral("/qml/Main.qml"));
        if (!root.open(QIODevice::WriteOnly))
            return {};
        root.write(QStringLiteral(R"(import QtQuick
Item {
    property QtObject window: Qt.createComponent("qrc:/KvPc/Main.qml").createObject(null)
    Connections {
        target: app
        function onLoggedInChanged() {
            if (!app.loggedIn)
                return;
            app.castExe = "%1/kv-pc-cast";
            app.openCast("%2");
            app.openCast("%3");
        }
    }
}
)")
                       .arg(bin, ids.at(0), ids.at(1))
                       .toUtf8());
        return folder + QStringLiteral("/kv_pc_shell");
    }

    static QString startupLog()
    {
        QFile file(logsDir() + QStringLiteral("/startup.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const auto app = kvtest::signedInController(
            sim, QStringLiteral("ops"), QStringLiteral("staff-pw"),
            [](const AppController& a) { return a.statusText().contains(QStringLiteral("台设备")); });
        QVERIFY(app && app->deviceModel()->rowCount() >= 2);
        ids = QStringList{app->deviceModel()->idAt(0), app->deviceModel()->idAt(1)};
    }

    void cleanupTestCase()
    {
        // After a failure: nothing of this test stays running.
        for (const QString& id : std::as_const(ids))
            for (const qint64 pid : viewerPids(id))
                ::kill(pid_t(pid), SIGKILL);
        shell.kill();
        shell.waitForFinished();
    }

    void sigtermEndsTheShellAndItsViewers()
    {
        const QString program = shellWithTwoViewers();
        QVERIFY(!program.isEmpty());
        shell.setProcessChannelMode(QProcess::ForwardedChannels);
        shell.start(program,
                    {QStringLiteral("--user"), QStringLiteral("ops"), QStringLiteral("--pass"),
                     QStringLiteral("staff-pw"), QStringLiteral("--page"), QStringLiteral("devices")});
        QVERIFY(shell.waitForStarted());
        for (const QString& id : std::as_const(ids))
            QTRY_VERIFY2_WITH_TIMEOUT(findCastWindow(id) != 0, qPrintable(startupLog()), 60000);
        const QList<qint64> viewers = viewerPids(ids.at(0)) + viewerPids(ids.at(1));
        QCOMPARE(viewers.size(), 2);
        // Started from the shell's shown window.
        for (const qint64 pid : viewers)
            QVERIFY(kvtest::procFile(pid, "cmdline").contains("--shell-hwnd"));

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(shell.processId()), SIGTERM);
        QVERIFY(shell.waitForFinished(3000));
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(shell.exitCode(), 0);
        QVERIFY2(startupLog().contains(QStringLiteral("stop signal 15: closing")), qPrintable(startupLog()));
        QTRY_VERIFY_WITH_TIMEOUT(viewerPids(ids.at(0)).isEmpty() && viewerPids(ids.at(1)).isEmpty(),
                                 qMax(0, 3000 - int(clock.elapsed())));
    }
};

QTEST_MAIN(TestShellSignal)
#include "tst_shell_signal.moc"
