// The real kv-pc-cast program: exit codes 5 (log file) and 3 (no window), and a start against
// kv-sim that stops any old stream, starts one, shows the window and keeps the token out of the log.
#include "platform/desk/desk.h"
#include "sim_process.h"

#include <QtTest>

using kvtest::SimProcess;

namespace {

// Starts the viewer as a separate process and watches it from outside: exit code, standard output
// and error, log file, the desktop's window list and the requests the simulator recorded. Each
// test sets its own command line and environment, as the behaviour under test depends on both. The
// log and the window appear some time after the launch, so they are polled with a time limit. One
// temporary folder is shared by the tests, which therefore use different file names in it.
QString viewerPath()
{
    return qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-pc-cast");
}

// A file that cannot be opened reads as empty, so polling may begin before the viewer has created
// its log.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The viewer's main window, once the desktop lists it.
std::optional<kv::desk::WindowInfo> viewerWindow(qint64 pid)
{
    for (const auto& w : kv::desk::windows()) {
        // The process id is compared as well as the class, so the window of another viewer on the
        // same desktop is not taken for this one.
        if (w.pid == pid && w.className == "KvPcCast")
            return w;
    }
    return std::nullopt;
}

}  // namespace

class tst_ViewerProgram : public QObject {
    Q_OBJECT
private slots:
    void unopenableLogFile_data();
    void unopenableLogFile();
    void startsTheStreamAndShowsTheWindow();
    void startFailureKeepsTheWindowUp();
    void noWindowExits3();

private:
    QTemporaryDir m_dir;
};

void tst_ViewerProgram::unopenableLogFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "missing/cast.log";
    // The parent in this path is a regular file, so nothing can be created below it.
    QTest::newRow("under a plain file") << "plain.txt/cast.log";
}

void tst_ViewerProgram::unopenableLogFile()
{
    QFETCH(QString, relative);
    // Made for both rows, though only the second one uses it.
    QFile plain(m_dir.filePath("plain.txt"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = m_dir.filePath(relative);

    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A recognisable token, so that the last check can search the output for it.
    env.insert("KV_WEB_TOKEN", "tok-unused");
    viewer.setProcessEnvironment(env);
    viewer.start(viewerPath(), {"--sbid", "1001", "--log-file", path});
    QVERIFY2(viewer.waitForFinished(30000), qPrintable(viewer.errorString()));
    // Checked before the exit code, which has no meaning after a crash.
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 5);
    QCOMPARE(viewer.readAllStandardError(), ("cannot open log-file " + path + "\n").toUtf8());
    const QByteArray out = viewer.readAllStandardOutput();
    // Both lines come out before the log file stops the program. The first one tells where a token
    // was found without showing its value.
    QVERIFY2(out.contains("token env=1 cli=0\n") && out.contains("chrome theme dark\n"), out.constData());
    // Nothing was started: no stream request, no window.
    QVERIFY2(!out.contains("start_stream") && !out.contains("websocket/"), out.constData());
    QVERIFY(!out.contains("tok-unused"));
}

void tst_ViewerProgram::startsTheStreamAndShowsTheWindow()
{
    SimProcess sim({.staff = {{"ops", "pw-ops"}}, .devices = 3});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString token = sim.staffToken("ops", "pw-ops");
    QVERIFY(!token.isEmpty());
    const auto list = SimProcess::post(sim.adminBase() + "/ops.device.list.json", "page=1&pagesize=1",
                                       "application/x-www-form-urlencoded",
                                       {{"Authorization", "Bearer " + token.toUtf8()}, {"token", token.toUtf8()}});
    const QJsonValue data = list.json.value("data");
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value("list").toArray();
    QVERIFY(!rows.isEmpty());
    const QString sbid = QString::number(rows.first().toObject().value("devId").toInteger());
    // Drops the login and list requests, so the routes compared below are the viewer's own.
    QVERIFY(sim.reset());

    const QString logPath = m_dir.filePath("viewer.log");
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_WEB_TOKEN", token);
    // A conflicting device id in the environment. The window title and the media address below
    // carry the one from the command line, which therefore has to win.
    env.insert("KV_SBID", "not-this-one");
    viewer.setProcessEnvironment(env);
    viewer.start(viewerPath(), {"--api", sim.adminBase(), "--sbid", sbid, "--log-file", logPath, "--theme", "day"});
    QVERIFY2(viewer.waitForStarted(), qPrintable(viewer.errorString()));

    // Once this line is in the log, the stream requests have been answered and can be read from
    // the simulator.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logPath).contains("early start_stream"), 20000);
    // The window is made with the title "云机" and retitled right after.
    const std::string title = ("iPhone(" + sbid + ")").toStdString();
    // While there is no window, the empty default has an empty title, so the comparison fails and
    // the polling goes on.
    QTRY_VERIFY_WITH_TIMEOUT(viewerWindow(viewer.processId()).value_or(kv::desk::WindowInfo{}).title == title, 20000);
    QVERIFY(viewerWindow(viewer.processId())->visible);

    QStringList routes;
    for (const QJsonValue& r : sim.requests())
        routes << r.toObject().value("route").toString();
    // The stop is sent even though no stream was started here before. The exact list also rules
    // out a retry.
    QCOMPARE(routes, QStringList({"websocket/stop", "websocket/start"}));
    const QJsonObject start = sim.requests("websocket/start").first().toObject();
    QCOMPARE(start.value("headers").toObject().value("authorization").toString(), "Bearer " + token);

    const QByteArray log = readFile(logPath);
    // The log begins by naming its own file.
    QVERIFY2(log.startsWith("log-file " + logPath.toUtf8() + "\n"), log.constData());
    // Compared from the unit onwards, because the time in front of it differs from run to run.
    QVERIFY2(log.contains("ms early start_stream ok\n"), log.constData());
    QVERIFY2(log.contains("ms websocket/start ok via=kv-sim ws=ws://127.0.0.1:" + QByteArray::number(sim.userPort())
                          + "/media/" + sbid.toUtf8() + "\n"),
             log.constData());
    QVERIFY2(log.contains("ms websocket/stop http 200 "), log.constData());
    QVERIFY(!log.contains(token.toUtf8()));
    // The viewer keeps running while its window is up, so it has to be ended from here. Its output
    // is read after the wait, when it is complete.
    viewer.kill();
    viewer.waitForFinished();
    const QByteArray out = viewer.readAllStandardOutput();
    // The option value day is reported as the light theme.
    QVERIFY2(out.contains("token env=1 cli=0\nchrome theme light\n"), out.constData());
    QVERIFY(!out.contains(token.toUtf8()));
}

void tst_ViewerProgram::startFailureKeepsTheWindowUp()
{
    // Without a token the start fails, yet the window comes up and the start step reports why.
    const QString logPath = m_dir.filePath("failed.log");
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes a token that may be set where the tests run; inherited, it would get the start past
    // the check this test is about.
    env.remove("KV_WEB_TOKEN");
    viewer.setProcessEnvironment(env);
    // The base address leads nowhere, but the missing token is found first, so the reported reason
    // names the token and not a connection.
    viewer.start(viewerPath(), {"--api", "http://127.0.0.1:1/backend", "--sbid", "42", "--log-file", logPath});
    QVERIFY2(viewer.waitForStarted(), qPrintable(viewer.errorString()));
    // Waits for the beginning of the message, then the full text is compared, so a different
    // reason fails at once instead of after the time limit.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(logPath).contains("start failed: "), 20000);
    QVERIFY(readFile(logPath).contains(
        "start failed: need KV_WEB_TOKEN (or --token) and --sbid (or --media-url + --media-token)\n"));
    QTRY_VERIFY_WITH_TIMEOUT(viewerWindow(viewer.processId()).value_or(kv::desk::WindowInfo{}).title == "iPhone(42)",
                             20000);
    // A failed start must not end the program.
    QCOMPARE(viewer.state(), QProcess::Running);
    viewer.kill();
    viewer.waitForFinished();
}

void tst_ViewerProgram::noWindowExits3()
{
    // A desktop folder that cannot be made leaves the main window uncreatable.
    QFile plain(m_dir.filePath("desk-file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KV_DESK_DIR", m_dir.filePath("desk-file/desk"));
    viewer.setProcessEnvironment(env);
    viewer.start(viewerPath(), {"--api", "http://127.0.0.1:1/backend", "--sbid", "42"});
    // No kill here: the viewer has to end on its own when it gets no window.
    QVERIFY2(viewer.waitForFinished(30000), qPrintable(viewer.errorString()));
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 3);
}

QTEST_GUILESS_MAIN(tst_ViewerProgram)
#include "tst_viewer_program.moc"
