// Password login against kv-sim over real sockets: the staff-then-customer order, what the backend
// receives, the session that results and the settings written.
#include "app/AppController.h"
#include "core/data_paths.h"
#include "recorded_request.h"
#include "sim_process.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using kvtest::recordedFormKeys;
using kvtest::recordedValue;
using kvtest::SimProcess;

// Signs in through an AppController against one kv-sim process and checks both ends: the
// controller's state and the settings file on this side, the recorded requests on the other. A
// case builds its controller with controllerOnSim(), runs loginAndWait() and then reads the
// results. The simulator is shared, so init() resets it and removes the settings file before each
// case; the request counts rely on that. ops is a staff account, while alice and bob are customers
// and so exercise the second login step.
class TestLogin : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")},
                                  {QStringLiteral("bob"), QStringLiteral("a+b c&d=%")}},
                    .devices = 450}};

    // A controller that talks to the stand-in on its free ports: the advanced switch keeps a given base.
    std::unique_ptr<AppController> controllerOnSim()
    {
        auto app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        // Read from the running process, so initTestCase() must have started the simulator first.
        app->setApiBase(sim.adminBase());
        return app;
    }

    // True means that the login has finished, not that it succeeded: failures() waits through it
    // too and checks loggedIn() itself.
    bool loginAndWait(AppController& app, const QString& user, const QString& pass)
    {
        QSignalSpy busy(&app, &AppController::busyChanged);
        app.setUsername(user);
        app.login(pass);
        // qWaitFor tests the condition before it waits, so a login refused on the spot returns at
        // once. One that goes to the network must have set busy by the time login() returns, or
        // the wait would end too early.
        return QTest::qWaitFor([&] { return !app.busy(); }, 10000);
    }

private slots:
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }
    void init()
    {
        sim.reset();
        // Must be gone before a controller is built: a login saves the account name, and
        // failures() expects to find no such key.
        QFile::remove(settingsFilePath());
    }

    // The first request already accepts a staff account, so client/login must not be tried at all.
    void staffSignsInWithOneRoundTrip()
    {
        auto app = controllerOnSim();
        QVERIFY(loginAndWait(*app, QStringLiteral("ops"), QStringLiteral("staff-pw")));
        QVERIFY(app->loggedIn());
        QCOMPARE(app->role(), QStringLiteral("staff"));
        QCOMPARE(sim.requests(QStringLiteral("admin/login")).size(), 1);
        QCOMPARE(sim.requests(QStringLiteral("client/login")).size(), 0);
        const QJsonObject request = sim.requests(QStringLiteral("admin/login")).first().toObject();
        // The lists are compared in order, so this pins the sequence of the form fields as well as
        // their names.
        QCOMPARE(recordedFormKeys(request),
                 (QStringList{QStringLiteral("account"), QStringLiteral("username"), QStringLiteral("password")}));
        QCOMPARE(recordedValue(request, QStringLiteral("account")), QStringLiteral("ops"));
        // The simulator's record holds a digest in place of the password, so the expected value is
        // digested the same way.
        QCOMPARE(recordedValue(request, QStringLiteral("password")),
                 SimProcess::secretDigest(QStringLiteral("staff-pw")));
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("x-kv-channel")).toString(), QStringLiteral("pc-win"));
        QCOMPARE(headers.value(QStringLiteral("x-kv-track")).toString(), QStringLiteral("website"));
        QCOMPARE(headers.value(QStringLiteral("x-kv-oem")).toString(), QStringLiteral("official"));
        // A literal: when the version the client sends changes, this line has to change with it.
        QCOMPARE(headers.value(QStringLiteral("x-kv-version")).toString(), QStringLiteral("0.1.7"));
        QVERIFY(!headers.contains(QStringLiteral("authorization")));
    }

    // admin/login refuses alice and client/login then accepts her, with exactly one request to
    // either route.
    void customerFallsThroughToClientLogin()
    {
        auto app = controllerOnSim();
        QVERIFY(loginAndWait(*app, QStringLiteral("alice"), QStringLiteral("cust-pw")));
        QVERIFY(app->loggedIn());
        QCOMPARE(app->role(), QStringLiteral("user"));
        QCOMPARE(sim.requests(QStringLiteral("admin/login")).size(), 1);
        QCOMPARE(sim.requests(QStringLiteral("client/login")).size(), 1);
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("login/username")).toString(), QStringLiteral("alice"));
        QCOMPARE(s.value(QStringLiteral("login/api")).toString(), sim.adminBase());
        QCOMPARE(s.value(QStringLiteral("login/rememberPassword")).toBool(), false);
        // With remembering off the key must be absent altogether; an empty value would fail here.
        QVERIFY(!s.contains(QStringLiteral("login/password")));
    }

    // In a form body "+" means a space, "&" and "=" separate fields and "%" starts an escape. Sent
    // raw, "a+b c&d=%" would end at the "&" and read as "a b c", which gives a different digest.
    void passwordWithFormCharactersArrivesIntact()
    {
        auto app = controllerOnSim();
        QVERIFY(loginAndWait(*app, QStringLiteral("bob"), QStringLiteral("a+b c&d=%")));
        QVERIFY(app->loggedIn());
        const QJsonObject request = sim.requests(QStringLiteral("client/login")).first().toObject();
        QCOMPARE(recordedValue(request, QStringLiteral("password")),
                 SimProcess::secretDigest(QStringLiteral("a+b c&d=%")));
    }

    // QUrlQuery would read a typed "%41" as an escape and send "A"; every field must arrive as typed.
    void typedValuesArriveAsTyped_data()
    {
        QTest::addColumn<QString>("value");
        for (const char* value : {"a%41b", "p%2Bq", "x%20y", "a+b&c=d", "%", "%%41", "中文 空格"})
            QTest::newRow(value) << QString::fromUtf8(value);
    }
    // None of the values is a known account, so the outcome of the login is not checked; the
    // admin/login request it leaves behind is enough. One value serves as both account and
    // password, which covers all three form fields.
    void typedValuesArriveAsTyped()
    {
        QFETCH(QString, value);
        auto app = controllerOnSim();
        QVERIFY(loginAndWait(*app, value, value));
        const QJsonObject request = sim.requests(QStringLiteral("admin/login")).first().toObject();
        QCOMPARE(recordedValue(request, QStringLiteral("account")), value);
        QCOMPARE(recordedValue(request, QStringLiteral("username")), value);
        QCOMPARE(recordedValue(request, QStringLiteral("password")), SimProcess::secretDigest(value));
    }

    void rememberedPasswordIsStoredProtected()
    {
        auto app = controllerOnSim();
        // Has to be set before the login, since that is when the settings are written.
        app->setRememberPassword(true);
        QVERIFY(loginAndWait(*app, QStringLiteral("alice"), QStringLiteral("cust-pw")));
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        const QString stored = s.value(QStringLiteral("login/password")).toString();
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains(QStringLiteral("cust-pw")));
        // Plain base64 would pass the check above, so the stored text is also decoded and
        // searched.
        QVERIFY(!QByteArray::fromBase64(stored.toLatin1()).contains("cust-pw"));
        // A second controller has nothing but the settings file to take the password from, so this
        // shows that the protected form can be turned back into the typed text.
        AppController restored;
        QCOMPARE(restored.savedPassword(), QStringLiteral("cust-pw"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("status");
        QTest::newRow("wrong password") << QStringLiteral("alice") << QStringLiteral("nope") << false
                                        << QStringLiteral("账号或密码错误");
        QTest::newRow("empty password") << QStringLiteral("alice") << QString() << false
                                        << QStringLiteral("请输入账号和密码");
        // An account of two spaces counts as missing and gets the same answer as an empty
        // password.
        QTest::newRow("blank account") << QStringLiteral("  ") << QStringLiteral("x") << false
                                       << QStringLiteral("请输入账号和密码");
        // The credentials are valid, so the dead address alone accounts for this failure.
        QTest::newRow("backend unreachable") << QStringLiteral("alice") << QStringLiteral("cust-pw") << true
                                             << QStringLiteral("登录失败，请检查账号或网络");
    }
    void failures()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, unreachable);
        QFETCH(QString, status);
        auto app = controllerOnSim();
        if (unreachable)
            app->setApiBase(QStringLiteral("http://127.0.0.1:1/backend"));
        QVERIFY(loginAndWait(*app, user, pass));
        QVERIFY(!app->loggedIn());
        QCOMPARE(app->statusText(), status);
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        // init() removed the file, so a key found here could only come from the failed login.
        QVERIFY(!s.contains(QStringLiteral("login/username")));
    }

    void tokenPlacementOnListRequests_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("method");
        QTest::newRow("customer GET") << QStringLiteral("alice") << QStringLiteral("cust-pw")
                                      << QStringLiteral("client/device_list") << QStringLiteral("GET");
        QTest::newRow("staff POST") << QStringLiteral("ops") << QStringLiteral("staff-pw")
                                    << QStringLiteral("ops.device.list.json") << QStringLiteral("POST");
    }
    void tokenPlacementOnListRequests()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, route);
        QFETCH(QString, method);
        auto app = controllerOnSim();
        QVERIFY(loginAndWait(*app, user, pass));
        // The end of busy does not mean that the device list has arrived; the status text names
        // the devices once it has.
        QTRY_VERIFY_WITH_TIMEOUT(app->statusText().contains(QStringLiteral("台设备")), 10000);
        const QJsonArray got = sim.requests(route);
        QVERIFY(!got.isEmpty());
        const QJsonObject request = got.first().toObject();
        QCOMPARE(request.value(QStringLiteral("method")).toString(), method);
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        const QString bearer = headers.value(QStringLiteral("authorization")).toString();
        QVERIFY(bearer.startsWith(QStringLiteral("Bearer ")));
        // Skips the seven characters of "Bearer ", leaving the bare token for the comparisons
        // below.
        const QString token = bearer.mid(7);
        QCOMPARE(headers.value(QStringLiteral("token")).toString(), token);
        // A GET carries the token three times, a POST twice (no query item).
        QCOMPARE(recordedValue(request, QStringLiteral("token"), QStringLiteral("query")),
                 method == QLatin1String("GET") ? token : QString());
        const QJsonObject& fields = request;
        // The page number travels where the method puts its parameters: in the query of a GET, in
        // the form of a POST. The first list request must ask for page 1.
        const QString page = method == QLatin1String("GET")
            ? recordedValue(fields, QStringLiteral("page"), QStringLiteral("query"))
            : recordedValue(fields, QStringLiteral("page"));
        QCOMPARE(page, QStringLiteral("1"));
    }
};

// Supplies main() and runs the private slots as cases. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
