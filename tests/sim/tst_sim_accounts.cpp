// Password login of both roles, account sources (command line, JSON and INI config) and login faults.

#include "sim_process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kvtest::SimProcess;

// Each login row posts a form to one of the two ports of a simulator that initTestCase starts and
// m_sim keeps, then checks the HTTP status and the JSON body. Accounts are handed over at start,
// so accountsFromFiles and noAccountsRefusesEveryLogin launch simulators of their own. The fault
// test works on the shared simulator and resets it first, because it later counts the recorded
// requests. A request's outcome is normally read from the code in the body, since refusals also
// arrive with HTTP status 200.
class tst_SimAccounts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void login_data();
    void login();
    void accountsFromFiles_data();
    void accountsFromFiles();
    void noAccountsRefusesEveryLogin();
    void faults();

private:
    std::unique_ptr<SimProcess> m_sim;
};

void tst_SimAccounts::initTestCase()
{
    // The name ops exists in both roles with different passwords, so a login that looked in the
    // wrong role's accounts would show up. The password of alice holds a plus, a space and a
    // colon, which form encoding or name:password splitting could damage.
    m_sim = std::make_unique<SimProcess>(kvtest::SimOptions{
        .staff = {{"ops", "staff-pw"}},
        .customers = {{"alice", "p+w d:1"}, {"ops", "same-name"}},
    });
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

// An empty role marks a row that must be refused; login() branches on it.
void tst_SimAccounts::login_data()
{
    // The port is chosen apart from the route, which lets the last row send the customer login to
    // the admin port.
    QTest::addColumn<bool>("onAdmin");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QByteArray>("form");
    // This is the code in the JSON body. Success is 0 on admin/login but 200 on client/login, so a
    // row has to name the value for its route.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("role");  // of a successful login

    const QString wrong = QStringLiteral("账号或密码错误");
    // The shell sends account and username; a space must reach the server as %20 or '+', a plus as %2B.
    QTest::newRow("staff") << true << "admin/login" << QByteArray("account=ops&username=ops&password=staff-pw") << 0
                           << "ok"
                           << "staff";
    QTest::newRow("staff, username only")
        << true << "admin/login" << QByteArray("username=ops&password=staff-pw") << 0 << "ok"
        << "staff";
    QTest::newRow("staff, wrong password")
        << true << "admin/login" << QByteArray("account=ops&password=nope") << 1001 << wrong << "";
    // The form decodes to the correct password of alice, p+w d:1, so the refusal comes from the
    // role and not from the encoding.
    QTest::newRow("customer on the staff login")
        << true << "admin/login" << QByteArray("account=alice&password=p%2Bw%20d%3A1") << 1001 << wrong << "";
    QTest::newRow("customer") << false << "client/login"
                              << QByteArray("account=alice&username=alice&password=p%2Bw+d:1") << 200 << "ok"
                              << "user";
    // Form decoding turns each bare plus into a space, so the server sees "p w d:1", which differs
    // from "p+w d:1".
    QTest::newRow("customer, plus sent bare")
        << false << "client/login" << QByteArray("account=alice&password=p+w+d:1") << 1001 << wrong << "";
    QTest::newRow("same name, customer password")
        << false << "client/login" << QByteArray("account=ops&password=same-name") << 200 << "ok"
        << "user";
    QTest::newRow("staff password on the customer login")
        << false << "client/login" << QByteArray("account=ops&password=staff-pw") << 1001 << wrong << "";
    QTest::newRow("unknown account") << false << "client/login" << QByteArray("account=bob&password=x") << 1001 << wrong
                                     << "";
    // A missing field gives 400 with its own message, while a wrong password gives 1001.
    QTest::newRow("no password") << false << "client/login" << QByteArray("account=alice") << 400 << "请输入账号和密码"
                                 << "";
    QTest::newRow("no fields") << true << "admin/login" << QByteArray() << 400 << "请输入账号和密码"
                               << "";
    QTest::newRow("customer login on the admin port")
        << true << "client/login" << QByteArray("account=alice&password=p%2Bw%20d%3A1") << 200 << "ok"
        << "user";
}

void tst_SimAccounts::login()
{
    QFETCH(bool, onAdmin);
    QFETCH(QString, route);
    QFETCH(QByteArray, form);
    QFETCH(int, code);
    QFETCH(QString, msg);
    QFETCH(QString, role);

    const QString base = onAdmin ? m_sim->adminBase() : m_sim->userBase();
    const SimProcess::Reply r = SimProcess::post(base + "/" + route, form);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("code").toInt(), code);
    QCOMPARE(r.json.value("msg").toString(), msg);
    // A missing data key gives an empty object here, so this is harmless for refused rows too.
    const QJsonObject data = r.json.value("data").toObject();
    if (role.isEmpty()) {
        // Comparing with QJsonValue(false) also fails when the key is missing, which toBool()
        // would hide.
        QCOMPARE(r.json.value("success"), QJsonValue(false));
        QVERIFY(!r.json.contains("data"));
        return;
    }
    QVERIFY(!r.json.contains("success"));
    QCOMPARE(data.value("role").toString(), role);
    QVERIFY(data.value("token").toString().size() >= 32);
}

// Both rows describe the same accounts and five devices, so one test body serves both formats. The
// INI row puts devices ahead of the first section and has a comment line; both use non-ASCII names
// and passwords.
void tst_SimAccounts::accountsFromFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("json") << "sim.json"
                          << QByteArray(
                                 R"({"staff": {"lead": "s3cret"}, "customers": {"张三": "密码"}, "devices": 5})");
    QTest::newRow("ini") << "sim.ini"
                         << QByteArray("; accounts\ndevices = 5\n[staff]\nlead = s3cret\n[customers]\n张三=密码\n");
}

void tst_SimAccounts::accountsFromFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    // Declared before the simulator, so the folder is removed after the simulator object is gone.
    QTemporaryDir dir;
    QFile file(dir.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the content, which the other process must be able to read in full.
    file.close();

    // The command line adds to the file's accounts; the file's settings override the earlier file
    // SimProcess writes for its own options.
    SimProcess sim({.devices = 0, .extraArgs = {"--config", file.fileName(), "--staff", "cli:pw:with:colons"}});
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    const QString staff = sim.staffToken("lead", "s3cret");
    QVERIFY(!staff.isEmpty());
    // The argument cli:pw:with:colons splits at its first colon; the rest is the password.
    QVERIFY(!sim.staffToken("cli", "pw:with:colons").isEmpty());
    QVERIFY(!sim.customerToken("张三", "密码").isEmpty());
    QVERIFY(sim.customerToken("张三", "wrong").isEmpty());
    const auto list = SimProcess::post(sim.adminBase() + "/ops.device.list.json", "page=1",
                                       "application/x-www-form-urlencoded", {{"token", staff.toUtf8()}});
    // The options say 0 devices and the file says 5, so 5 shows that the file won.
    QCOMPARE(list.json.value("count").toInt(), 5);
}

void tst_SimAccounts::noAccountsRefusesEveryLogin()
{
    SimProcess sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    // With no accounts configured, a common default pair must get the same answer as a wrong
    // password.
    const auto r = SimProcess::post(sim.adminBase() + "/admin/login", "account=admin&password=admin");
    QCOMPARE(r.json.value("code").toInt(), 1001);
    QCOMPARE(r.json.value("msg").toString(), QStringLiteral("账号或密码错误"));
}

void tst_SimAccounts::faults()
{
    // The request count below starts from this reset.
    QVERIFY(m_sim->reset());
    const QByteArray form = "account=ops&password=staff-pw";
    const QString url = m_sim->adminBase() + "/admin/login";

    QVERIFY(m_sim->addFault({{"route", "admin/login"}, {"status", 500}, {"times", 1}}));
    auto r = SimProcess::post(url, form);
    QCOMPARE(r.status, 500);
    QCOMPARE(r.json.value("code").toInt(), 500);
    // Success is 0, which toInt() would also return for a missing code; the default of -1 tells
    // them apart.
    QCOMPARE(SimProcess::post(url, form).json.value("code").toInt(-1), 0);  // used up

    // A code fault changes the body and leaves the HTTP status at 200, unlike the status fault
    // above.
    QVERIFY(m_sim->addFault({{"route", "admin/login"}, {"code", 1001}, {"msg", "账号已冻结"}, {"times", 1}}));
    r = SimProcess::post(url, form);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("msg").toString(), QStringLiteral("账号已冻结"));
    QCOMPARE(r.json.value("success"), QJsonValue(false));

    // A slow reply still carries the route's own answer.
    QVERIFY(m_sim->addFault({{"route", "*"}, {"backend", "admin"}, {"delayMs", 300}, {"times", 1}}));
    r = SimProcess::post(url, form);
    QCOMPARE(r.json.value("code").toInt(-1), 0);
    QVERIFY(!r.json.value("data").toObject().value("token").toString().isEmpty());

    // Faulted requests are recorded like any other.
    QCOMPARE(m_sim->requests("admin/login").size(), 4);

    // An unknown key is refused as a whole, even though the route is valid.
    QVERIFY(!m_sim->addFault({{"route", "admin/login"}, {"colour", "red"}}));
    QVERIFY(!m_sim->addFault({{"route", "admin/login"}}));  // does nothing
    QVERIFY(m_sim->addFault({{"route", "admin/login"}, {"status", 503}}));
    QVERIFY(m_sim->reset());
    // Had the reset left the fault in place, this login would return 503.
    QCOMPARE(SimProcess::post(url, form).status, 200);
}

QTEST_GUILESS_MAIN(tst_SimAccounts)
#include "tst_sim_accounts.moc"
