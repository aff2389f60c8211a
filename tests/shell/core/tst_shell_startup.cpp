// The shell program's start: exit codes of the command line, the start-up log and where data goes.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// Launches the real kv_pc_shell binary as a child process and judges it from outside: by exit
// code, by standard error and by the logs/startup.log it leaves in its data directory. The harness
// must set KV_BIN_DIR, KV_PC_DATA and KV_TEST_SCRATCH beforehand. Most cases go through run(),
// which blocks until the child has ended, so the log can then be read whole. The manifest case
// drives its own QProcess, because that shell stays open until told to stop. Cases share one log
// file, so they cannot run in parallel.
class TestShellStartup : public QObject {
    Q_OBJECT

    QString shell() const { return qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_pc_shell"); }

    // Returns the child's own exit code, or a negative value no expectation uses: -1000 when it
    // did not start or finish within 30 seconds, -1001 when it crashed. lastStderr is replaced
    // only when the child ended in time.
    int run(const QString& program, const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        // The environment is read at launch, so it has to be set before start().
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(30000))
            return -1000;
        lastStderr = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1001;
    }

    // A missing log gives an empty list, which lets a caller poll before the shell has created the
    // file. Skipping empty parts keeps the final newline from counting as a line.
    QStringList startupLogLines(const QString& dir)
    {
        QFile f(dir + QStringLiteral("/logs/startup.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Standard error of the latest finished run(); read it before the next run replaces it.
    QString lastStderr;

private slots:
    // Three outcomes are kept apart: 0 for a request that was served, 1 for a command line that
    // cannot be parsed, 2 for a valid smoke run that lacks credentials.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0;
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << 1;
        QTest::newRow("missing value") << QStringList{QStringLiteral("--api")} << 1;
        QTest::newRow("smoke without credentials") << QStringList{QStringLiteral("--smoke")} << 2;
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QCOMPARE(run(shell(), args), code);
    }

    void smokeWithoutCredentialsSaysWhy()
    {
        // Only --user is given: half a pair of credentials must be refused like none at all.
        QCOMPARE(run(shell(), {QStringLiteral("--smoke"), QStringLiteral("--user"), QStringLiteral("a")}), 2);
        QVERIFY2(lastStderr.contains(QStringLiteral("smoke needs --user and --pass")), qPrintable(lastStderr));
    }

    void startupLogFormatAndTruncation()
    {
        const QString data = qEnvironmentVariable("KV_PC_DATA");
        // A plain-http base on another host is refused with a warning: a tagged line.
        QCOMPARE(
            run(shell(),
                {QStringLiteral("--smoke"), QStringLiteral("--api"), QStringLiteral("http://example.com/backend")}),
            2);
        // The same start a second time. If the log were appended to, the count of start lines
        // below would be 2.
        QCOMPARE(
            run(shell(),
                {QStringLiteral("--smoke"), QStringLiteral("--api"), QStringLiteral("http://example.com/backend")}),
            2);
        const QStringList lines = startupLogLines(data);
        QVERIFY(!lines.isEmpty());
        // Matches the 20 characters in front of every checked message: 10 for the date, the T, 8
        // for the time and a space. That is why mid(20) below lands on the message itself.
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d "));
        QVERIFY2(stamp.match(lines.first()).hasMatch(), qPrintable(lines.first()));
        QVERIFY(lines.first().mid(20).startsWith(QStringLiteral("start exe=")));
        QVERIFY(lines.first().endsWith(QStringLiteral("/kv_pc_shell")));
        // Rewritten at every start: one start line only.
        QCOMPARE(lines.filter(QStringLiteral("start exe=")).size(), 1);
        const QStringList warnings = lines.filter(QStringLiteral(" WRN reject non-loopback http:// api in release:"));
        QCOMPARE(warnings.size(), 1);
        QVERIFY(stamp.match(warnings.first()).hasMatch());
        // Standard error gets the bare message, without time or tag.
        QVERIFY(lastStderr.contains(QStringLiteral("\nreject non-loopback"))
                || lastStderr.startsWith(QStringLiteral("reject non-loopback")));
    }

    // The update check of a start whose manifest cannot be reached: one warning line, nothing else.
    void unreachableManifestIsOneLogLine()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A loopback address keeps the test independent of any outside network.
        env.insert(QStringLiteral("KV_PC_MANIFEST_URL"),
                   QStringLiteral("http://127.0.0.1:9/client-update/version.json"));
        QProcess shellProcess;
        shellProcess.setProcessEnvironment(env);
        shellProcess.start(shell(), {});
        QVERIFY(shellProcess.waitForStarted());
        const QString data = qEnvironmentVariable("KV_PC_DATA");
        // The log is read afresh on each attempt while the shell is still running.
        QTRY_VERIFY_WITH_TIMEOUT(!startupLogLines(data).filter(QStringLiteral("T122")).isEmpty(), 20000);
        // Also waiting for the window line means the shell is not stopped halfway through its
        // start, whichever of the two lines comes first.
        QTRY_VERIFY(!startupLogLines(data).filter(QStringLiteral("OK window created")).isEmpty());
        shellProcess.terminate();
        // Counting waits for the process to end, so a second T122 line written late would still be
        // caught.
        QVERIFY(shellProcess.waitForFinished(10000));
        const QStringList lines = startupLogLines(data);
        const QStringList update = lines.filter(QStringLiteral("T122"));
        QCOMPARE(update.size(), 1);
        QVERIFY2(update.first().contains(QStringLiteral(" WRN T122 manifest fetch failed \"")),
                 qPrintable(update.first()));
        QVERIFY2(lines.filter(QStringLiteral("FAIL")).isEmpty(), qPrintable(lines.join(u'\n')));
    }

    // The desktop link is set up once the log is open: its complaints are in it.
    void desktopWarningsReachTheLog()
    {
        const QString data = qEnvironmentVariable("KV_PC_DATA");
        const QString notADirectory = qEnvironmentVariable("KV_TEST_SCRATCH") + QStringLiteral("/desk-file");
        QFile blocker(notADirectory);
        // Opening for writing creates the plain file that stands where a directory is expected.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_DESK_DIR"), notADirectory);
        // The exit code is still the one for missing credentials: a bad desktop directory does not
        // change it.
        QCOMPARE(run(shell(), {QStringLiteral("--smoke")}, env), 2);
        const QStringList lines = startupLogLines(data);
        QVERIFY2(!lines.filter(QStringLiteral("desktop directory is not a directory")).isEmpty(),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void dataDirectoryBesideProgramOrFallback()
    {
        // A copy of the program in a folder of its own; KV_PC_DATA unset.
        const QString scratch = qEnvironmentVariable("KV_TEST_SCRATCH");
        const QString progDir = scratch + QStringLiteral("/prog");
        QVERIFY(QDir().mkpath(progDir));
        const QString copy = progDir + QStringLiteral("/kv_pc_shell");
        // QFile::copy never overwrites, so a copy left by an earlier run would make the next line
        // fail.
        QFile::remove(copy);
        QVERIFY(QFile::copy(shell(), copy));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the variable inherited, the shell would use that directory and neither location
        // below would be tried.
        env.remove(QStringLiteral("KV_PC_DATA"));

        QCOMPARE(run(copy, {QStringLiteral("--smoke")}, env), 2);
        QVERIFY(QFile::exists(progDir + QStringLiteral("/data/logs/startup.log")));
        // No .write_test file may stay behind in the chosen directory.
        QVERIFY(!QFile::exists(progDir + QStringLiteral("/data/.write_test")));

        // The folder beside the program cannot be written (a plain file named data): the app-local location.
        QDir(progDir + QStringLiteral("/data")).removeRecursively();
        // A file in the directory's place blocks it even for root, whom permission bits would not
        // stop. The directory from the first run has to be gone before this can be opened.
        QFile blocker(progDir + QStringLiteral("/data"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(run(copy, {QStringLiteral("--smoke")}, env), 2);
        const QString fallback = env.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share/olvamo-kv/Vantorin");
        QVERIFY2(QFile::exists(fallback + QStringLiteral("/logs/startup.log")), qPrintable(fallback));
    }
};

// The test itself needs no display connection, since windows belong to the child process.
QTEST_GUILESS_MAIN(TestShellStartup)
#include "tst_shell_startup.moc"
