// What the sign-in options do once the controller exists, against kv-sim with real viewers: the page
// and device after every login (also a later one by hand), a blank device, and the demo start, which
// takes precedence over credentials.
#include "app/AppController.h"
#include "castlink/cast_window_lookup.h"
#include "core/command_line_start.h"
#include "sim_process.h"

#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

class TestCommandLineStart : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .devices = 12,
                    .seed = 19}};  // ids of its own: other tests count viewers by id

    std::unique_ptr<AppController> controller()
    {
        auto app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(sim.adminBase());
        app->setCastExe(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-pc-cast"));
        return app;
    }

    static StartOptions signIn(const QString& page, const QString& openSbid)
    {
        StartOptions options;
        options.user = QStringLiteral("ops");
        options.pass = QStringLiteral("staff-pw");
        options.hasUser = options.hasPass = true;
        options.page = page;
        options.openSbid = openSbid;
        return options;
    }

    // The first device of the staff fleet, as a signed-in controller lists it.
    QString firstDevice()
    {
        auto app = controller();
        app->setUsername(QStringLiteral("ops"));
        app->login(QStringLiteral("staff-pw"));
        if (!QTest::qWaitFor([&] { return app->deviceModel()->rowCount() > 0; }, 10000))
            return {};
        return app->deviceModel()->idAt(0);
    }

private slots:
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }
    void init() { sim.reset(); }

    void showsTheBuyPageAfterTheLogin()
    {
        auto app = controller();
        applyStartOptions(*app, signIn(QStringLiteral("buy"), {}));
        QCOMPARE(app->username(), QStringLiteral("ops"));
        QTRY_VERIFY_WITH_TIMEOUT(app->loggedIn(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), QStringLiteral("buy"), 5000);
    }

    void pageAndDeviceComeAgainAfterEveryLogin()
    {
        const QString id = firstDevice();
        QVERIFY(!id.isEmpty());
        auto app = controller();
        applyStartOptions(*app, signIn(QStringLiteral("devices"), id));
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), QStringLiteral("devices"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(findCastWindow(id) != 0, 20000);

        app->logout();
        QCOMPARE(app->currentPage(), QStringLiteral("home"));
        QCOMPARE(app->openCastCount(), 0);
        app->login(QStringLiteral("staff-pw"));
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), QStringLiteral("devices"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(app->openCastCount(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(findCastWindow(id) != 0, 20000);
        app->logout();
    }

    void blankDeviceOpensNothing()
    {
        auto app = controller();
        QSignalSpy casts(app.get(), &AppController::openCastCountChanged);
        applyStartOptions(*app, signIn(QStringLiteral("devices"), {}));
        QTRY_COMPARE_WITH_TIMEOUT(app->currentPage(), QStringLiteral("devices"), 10000);
        // Past the 800 ms at which a device would have been opened.
        QVERIFY(!casts.wait(1500));
        QCOMPARE(app->openCastCount(), 0);
    }

    void demoTakesPrecedenceOverCredentials()
    {
        auto app = controller();
        StartOptions options = signIn(QStringLiteral("devices"), QStringLiteral("5501"));
        options.demo = true;
        applyStartOptions(*app, options);
        QVERIFY(app->demoMode());
        QCOMPARE(app->username(), QStringLiteral("demo"));
        // The zero-delay login of an automatic sign-in would have run by now.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!app->busy());
        QCOMPARE(app->statusText(), QStringLiteral("6 台设备 · 演示办理"));
        QCOMPARE(app->currentPage(), QStringLiteral("buy"));
        QVERIFY(sim.requests(QStringLiteral("admin/login")).isEmpty());
        QVERIFY(sim.requests(QStringLiteral("client/login")).isEmpty());
    }
};

QTEST_MAIN(TestCommandLineStart)
#include "tst_command_line_start.moc"
