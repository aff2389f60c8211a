// The real shell against kv-sim on the shell's built-in bases: its headless smoke check, the
// signed-in window loading its pages, and the page and device its command line asks for after login.
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using kvtest::SimProcess;

// Runs the shell program as a child process and judges it from outside, by its exit code, standard
// error, start-up log and the requests kv-sim recorded. Most slots go through one helper that runs
// the headless check, while another counts the account's devices directly at the simulator to give
// an independent expected number. The simulator starts once and is reset before each test row, so
// faults and recorded requests do not carry over. The metatype declaration lets a data column hold
// a list of faults.
Q_DECLARE_METATYPE(QList<QJsonObject>)

class TestSmoke : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 230,
                    .fixedPorts = true}};

    struct Run {
        // Stays -1 when the program does not finish in time, which matches neither the 0 nor the 1
        // that the tests expect.
        int code = -1;
        QString err;
    };

    // Runs the headless check to its end and returns the exit code with standard error. The child
    // inherits this process's environment, so its log lands under the same KV_PC_DATA that the
    // tests read.
    Run smoke(const QString& user, const QString& pass, const QStringList& more = {})
    {
        QProcess p;
        p.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_pc_shell"),
                QStringList{QStringLiteral("--smoke"), QStringLiteral("--user"), user, QStringLiteral("--pass"), pass}
                    + more);
        Run run;
        // On a timeout the error text stays empty too, and the QProcess destructor kills the child
        // that still runs.
        if (!p.waitForFinished(60000))
            return run;
        run.code = p.exitCode();
        run.err = QString::fromLocal8Bit(p.readAllStandardError());
        return run;
    }

    // What the stand-in lists for an account, counted through its own device-list routes.
    int fleetSize(const QString& user, const QString& pass, bool staff)
    {
        const QString token = staff ? sim.staffToken(user, pass) : sim.customerToken(user, pass);
        int total = 0;
        // Stops at the first page with fewer than 200 entries: 230 devices give 200, then 30, and
        // the loop ends. An exact multiple such as 400 costs one more, empty page. The cap of 50
        // pages bounds the loop at 10000 devices.
        for (int page = 1; page <= 50; ++page) {
            QUrlQuery q;
            // One query serves both routes, so the page size goes out under both names, pagesize
            // and limit. Staff send it as a form body, customers in the URL.
            q.addQueryItem(QStringLiteral("page"), QString::number(page));
            q.addQueryItem(QStringLiteral("pagesize"), QStringLiteral("200"));
            q.addQueryItem(QStringLiteral("limit"), QStringLiteral("200"));
            const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + token.toUtf8()}};
            const SimProcess::Reply r = staff
                ? SimProcess::post(sim.adminBase() + QStringLiteral("/ops.device.list.json"),
                                   q.toString(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded", auth)
                : SimProcess::get(
                    sim.userBase() + QStringLiteral("/client/device_list?") + q.toString(QUrl::FullyEncoded), auth);
            const QJsonValue data = r.json.value(QStringLiteral("data"));
            // The devices may be the data array itself or sit in its "list" field. A reply with
            // neither counts as 0, which also ends the loop.
            const int n =
                data.isArray() ? data.toArray().size() : data.toObject().value(QStringLiteral("list")).toArray().size();
            total += n;
            if (n < 200)
                break;
        }
        return total;
    }

    // A copy of the program with a root document of its own beside it, which logs every page and
    // status text the controller shows; no viewer program beside it.
    QString watchedShell;

    bool makeWatchedShell()
    {
        const QString dir = qEnvironmentVariable("KV_TEST_SCRATCH") + QStringLiteral("/watched");
        if (!QDir().mkpath(dir + QStringLiteral("/qml")))
            return false;
        watchedShell = dir + QStringLiteral("/kv_pc_shell");
        QFile::remove(watchedShell);
        if (!QFile::copy(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_pc_shell"), watchedShell))
            return false;
        QFile root(dir + QStringLiteral("/qml/Main.qml"));
        return root.open(QIODevice::WriteOnly)
            && root.write("import QtQuick\n"
                          "QtObject {\n"
                          "    property Connections watch: Connections {\n"
                          "        target: app\n"
                          "        function onCurrentPageChanged() { console.info(\"page=\" + app.currentPage) }\n"
                          "        function onStatusTextChanged() { console.info(\"status=\" + app.statusText) }\n"
                          "    }\n"
                          "}\n")
            > 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(makeWatchedShell());
    }
    void init() { sim.reset(); }

    // The real program, signed in from its command line, loads both pages without a missing file.
    void startupLogNamesNoMissingPage()
    {
        QTemporaryDir data;
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A data folder of its own keeps lines of other runs out of the log that is searched
        // below.
        env.insert(QStringLiteral("KV_PC_DATA"), data.path());
        shell.setProcessEnvironment(env);
        shell.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_pc_shell"),
                    {QStringLiteral("--user"), QStringLiteral("ops"), QStringLiteral("--pass"),
                     QStringLiteral("staff-pw"), QStringLiteral("--page"), QStringLiteral("devices")});
        QVERIFY(shell.waitForStarted());
        // The wall's tiles ask for their signed pictures only once the pages exist.
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("screen/thumb.sign")).isEmpty(), 20000);
        shell.terminate();
        // The log is read only after the program has ended, so it holds everything the run wrote.
        QVERIFY(shell.waitForFinished(10000));
        QFile log(data.filePath(QStringLiteral("logs/startup.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY(text.contains(QStringLiteral("OK window created")));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            // Both parts must be on the same line: a missing file that is neither of the two pages
            // does not fail the test.
            const bool missing = line.contains(QStringLiteral("No such file"))
                && (line.contains(QStringLiteral("HomePage.qml")) || line.contains(QStringLiteral("DevicesPage.qml")));
            QVERIFY2(!missing, qPrintable(line));
        }
    }

    // After the automatic login: the --page page, "buy" without one, and the --open-sbid device
    // trimmed, so that a blank one opens nothing.
    void automaticLoginPageAndDevice_data()
    {
        QTest::addColumn<QStringList>("more");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no --page") << QStringList{} << "buy" << false;
        QTest::newRow("--page devices") << QStringList{"--page", "devices"} << "devices" << false;
        QTest::newRow("a blank device") << QStringList{"--open-sbid", "   "} << "buy" << false;
        QTest::newRow("a device with blanks") << QStringList{"--open-sbid", " 4242 "} << "buy" << true;
    }
    void automaticLoginPageAndDevice()
    {
        QFETCH(QStringList, more);
        QFETCH(QString, page);
        QFETCH(bool, opens);
        QProcess shell;
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(watchedShell,
                    QStringList{QStringLiteral("--user"), QStringLiteral("ops"), QStringLiteral("--pass"),
                                QStringLiteral("staff-pw")}
                        + more);
        QVERIFY(shell.waitForStarted());
        QString out;
        const auto seen = [&](const QString& line) {
            out += QString::fromLocal8Bit(shell.readAll());
            return out.contains(line + QLatin1Char('\n'));
        };
        QVERIFY2(QTest::qWaitFor([&] { return seen(QStringLiteral("page=") + page); }, 20000), qPrintable(out));
        // Opening a device here ends at the missing viewer program; a blank device is never asked for.
        const QString opened = QStringLiteral("status=投屏组件缺失，请重新安装");
        if (opens)
            QVERIFY2(QTest::qWaitFor([&] { return seen(opened); }, 5000), qPrintable(out));
        else
            QVERIFY2(!QTest::qWaitFor([&] { return seen(opened) || seen(QStringLiteral("status=无设备")); }, 1500),
                     qPrintable(out));
        QCOMPARE(out.count(QStringLiteral("page=")), 1);
        shell.terminate();
        QVERIFY(shell.waitForFinished(10000));
    }

    void loadsTheFleet_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("staff");
        QTest::newRow("staff") << QStringLiteral("ops") << QStringLiteral("staff-pw") << true;
        QTest::newRow("customer") << QStringLiteral("alice") << QStringLiteral("cust-pw") << false;
    }
    void loadsTheFleet()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, staff);
        const int expected = fleetSize(user, pass, staff);
        // With an expected count of 0, a shell that loaded nothing could pass the comparison
        // below.
        QVERIFY(expected > 0);
        const Run run = smoke(user, pass);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The prefix and the line end pin the whole number: an expected 30 is not found in
        // "[smoke] 230 台设备".
        QVERIFY2(run.err.contains(QStringLiteral("[smoke] %1 台设备\n").arg(expected)), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("[smoke] 登录中…")));
        // The password reaches neither standard error nor the start-up log.
        QVERIFY(!run.err.contains(pass));
        QFile log(qEnvironmentVariable("KV_PC_DATA") + QStringLiteral("/logs/startup.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        // Shows that the log was really written; in an empty one the missing password would prove
        // nothing.
        QVERIFY(lines.contains("start exe="));
        QVERIFY(!lines.contains(pass.toUtf8()));
    }

    // A failure text ends the check at once, also one that holds the success marker too.
    void failureTextsEndItAtOnce_data()
    {
        QTest::addColumn<QList<QJsonObject>>("faults");
        QTest::addColumn<QString>("seen");
        // This fault is an HTTP error on the list, after a login that works; the next row instead
        // has the login refused with an error code and message in the reply.
        QTest::newRow("device list fails") << QList<QJsonObject>{{{"route", "ops.device.list.json"}, {"status", 500}}}
                                           << QStringLiteral("[smoke] 加载失败");
        const QString both = QStringLiteral("3 台设备登录失败");
        // Both login routes get the same fault, so the text shown does not depend on which of them
        // the shell asks.
        QTest::newRow("both markers") << QList<QJsonObject>{{{"route", "admin/login"}, {"code", 1001}, {"msg", both}},
                                                            {{"route", "client/login"}, {"code", 1001}, {"msg", both}}}
                                      << QStringLiteral("[smoke] ") + both;
    }
    void failureTextsEndItAtOnce()
    {
        QFETCH(QList<QJsonObject>, faults);
        QFETCH(QString, seen);
        for (const QJsonObject& fault : faults)
            QVERIFY(sim.addFault(fault));
        const Run run = smoke(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(seen), qPrintable(run.err));
        // A timeout exits with 1 as well, so only the missing timeout line shows that the failure
        // text itself ended the check.
        QVERIFY(!run.err.contains(QStringLiteral("[smoke] timeout")));
    }

    void wrongPasswordFailsAtOnce()
    {
        const Run run = smoke(QStringLiteral("alice"), QStringLiteral("wrong"));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("[smoke] 账号或密码错误")), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("[smoke] timeout")));
        // The password given on the command line never reaches the log or standard error.
        QVERIFY(!run.err.contains(QStringLiteral("wrong\n")));
    }

    // Without the advanced settings a login keeps to the built-in bases, and the start-up log says
    // that the base of the command line was not used.
    void apiBaseAloneIsIgnoredAndLogged()
    {
        // Nothing of the simulator is at this address, so a shell that used it could not sign in
        // and the exit code would not be 0.
        const QString unused = QStringLiteral("http://127.0.0.1:1/backend");
        const Run run = smoke(QStringLiteral("ops"), QStringLiteral("staff-pw"), {QStringLiteral("--api"), unused});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The one login that reached the simulator proves that the built-in base was used.
        QCOMPARE(sim.requests(QStringLiteral("admin/login")).size(), 1);
        QFile log(qEnvironmentVariable("KV_PC_DATA") + QStringLiteral("/logs/startup.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.filter(QStringLiteral("login ignores the API base ") + unused).size(), 1);
    }

    // With --demo the demo session starts first; the smoke check's real login ends it, so only the
    // real fleet (or a real refusal) decides.
    void demoThenRealLogin_data()
    {
        QTest::addColumn<QString>("pass");
        QTest::addColumn<int>("code");
        QTest::newRow("right password") << QStringLiteral("staff-pw") << 0;
        QTest::newRow("wrong password") << QStringLiteral("wrong") << 1;
    }
    void demoThenRealLogin()
    {
        QFETCH(QString, pass);
        QFETCH(int, code);
        const int fleet = fleetSize(QStringLiteral("ops"), QStringLiteral("staff-pw"), true);
        // Counting the fleet signs in as the same account, so the reset must come after it;
        // otherwise the login count at the end could include that sign-in.
        sim.reset();
        const Run run = smoke(QStringLiteral("ops"), pass, {QStringLiteral("--demo")});
        QCOMPARE(run.code, code);
        // Checked for the refused login too: the demo session must not show up in the output in
        // either case.
        QVERIFY2(!run.err.contains(QStringLiteral("演示")), qPrintable(run.err));
        if (code == 0)
            QVERIFY2(run.err.contains(QStringLiteral("[smoke] %1 台设备\n").arg(fleet)), qPrintable(run.err));
        QCOMPARE(sim.requests(QStringLiteral("admin/login")).size(), 1);
    }

    void silentBackendTimesOut()
    {
        // Both login replies are held back for 40 s, so the shell has to give up before that. The
        // 60 s limit of the helper is longer: if that one ran out, the code would be -1 and not 1.
        for (const char* route : {"admin/login", "client/login"})
            QVERIFY(sim.addFault(
                {{QStringLiteral("route"), QString::fromLatin1(route)}, {QStringLiteral("delayMs"), 40000}}));
        const Run run = smoke(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("[smoke] timeout")), qPrintable(run.err));
    }
};

// No GUI application is needed here, as any window belongs to the child process.
QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
