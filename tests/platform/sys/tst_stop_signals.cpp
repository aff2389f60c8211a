// Stop signals through a program of their own (stop_signal_probe): each of SIGTERM, SIGINT and SIGHUP
// runs the program's stop call once, on its event loop's thread, and it then leaves normally; a second
// signal while it shuts down ends it at once with that signal.
#include <QProcess>
#include <QTest>

#include <csignal>

class TestStopSignals : public QObject {
    Q_OBJECT

private slots:
    void leavesOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("second");  // sent during the shutdown, 0 for none
        QTest::newRow("SIGTERM") << SIGTERM << 0;
        QTest::newRow("SIGINT") << SIGINT << 0;
        QTest::newRow("SIGHUP") << SIGHUP << 0;
        QTest::newRow("SIGTERM, then SIGINT while shutting down") << SIGTERM << SIGINT;
        QTest::newRow("SIGHUP twice") << SIGHUP << SIGHUP;
    }

    void leavesOnce()
    {
        QFETCH(int, signal);
        QFETCH(int, second);
        QProcess probe;
        probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/stop_signal_probe"));
        QVERIFY(probe.waitForStarted());
        QByteArray out;
        const auto waitFor = [&](const QByteArray& text) {
            return QTest::qWaitFor(
                [&] {
                    probe.waitForReadyRead(50);
                    out += probe.readAllStandardOutput();
                    return out.contains(text);
                },
                10000);
        };
        QVERIFY2(waitFor("ready\n"), out.constData());
        ::kill(pid_t(probe.processId()), signal);
        const QByteArray stopLine = "stop " + QByteArray::number(signal) + " main=1\n";
        QVERIFY2(waitFor(stopLine), out.constData());
        if (second)
            ::kill(pid_t(probe.processId()), second);
        else
            probe.write("done\n");
        QVERIFY(probe.waitForFinished(10000));
        out += probe.readAllStandardOutput();
        QCOMPARE(out.count("stop "), 1);
        if (second) {
            QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
            QCOMPARE(probe.exitCode(), second);
        } else {
            QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
            QCOMPARE(probe.exitCode(), 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stop_signals.moc"
