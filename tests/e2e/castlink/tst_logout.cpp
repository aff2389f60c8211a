// Logout against kv-sim with real viewers open: every viewer ends, the session's data goes, nothing is
// sent, replies of the ended session change nothing, and the next account starts clean.
#include "app/AppController.h"
#include "castlink/cast_window_lookup.h"
#include "sim_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using kvtest::SimProcess;

namespace {

// On Linux a process keeps its /proc entry until its parent has reaped it, so this stays true for
// a viewer that has exited but was not waited for.
bool processAlive(qint64 pid)
{
    return QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

}  // namespace

// One simulator serves the whole class, while each test builds its own controller, so no session
// outlives the test that opened it.
class TestLogout : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 40,
                    .seed = 17}};  // device ids of its own: other tests count viewers by device id

    // Returns null when the login does not complete, so callers check the pointer before using it.
    // The addresses and the viewer path are set before the login, which already talks to the
    // simulator.
    std::unique_ptr<AppController> signedIn(const QString& user, const QString& pass)
    {
        auto app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(sim.adminBase());
        // KV_BIN_DIR has to be set in the environment. Without it the path becomes "/kv-pc-cast".
        app->setCastExe(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-pc-cast"));
        if (!login(*app, user, pass))
            return nullptr;
        return app;
    }

    // The login finishes asynchronously, so its success is read from the status text, for up to 15
    // seconds with the event loop running. On a reused controller this works only because logout
    // empties the status. Text left from the earlier session would end the wait at once.
    static bool login(AppController& app, const QString& user, const QString& pass)
    {
        app.setUsername(user);
        app.login(pass);
        return QTest::qWaitFor([&] { return app.statusText().contains(QStringLiteral("台设备")); }, 15000);
    }

    static bool anyCastOpen(AppController& app)
    {
        DeviceListModel* model = app.deviceModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->rowAt(row).castOpen)
                return true;
        return false;
    }

    // Waits until the controller's network manager has finished a reply whose URL holds route.
    static bool replyFinished(AppController& app, const QString& route)
    {
        // Relies on the manager being a QObject descendant of the controller. If there is none,
        // the result is false at once instead of after a timeout.
        auto* network = app.findChild<QNetworkAccessManager*>();
        if (!network)
            return false;
        // The URLs are taken as the replies finish: a reply is deleted soon after.
        QStringList finished;
        const QMetaObject::Connection watch =
            QObject::connect(network, &QNetworkAccessManager::finished, network,
                             [&finished](QNetworkReply* reply) { finished << reply->url().toString(); });
        // Only replies that finish after the watch is connected are seen. Callers therefore delay
        // the reply in the simulator, so that it cannot finish before they get here.
        const bool seen = QTest::qWaitFor(
            [&] {
                return std::any_of(finished.cbegin(), finished.cend(),
                                   [&](const QString& url) { return url.contains(route); });
            },
            10000);
        // The lambda holds a reference to the local list, so the connection must be gone before
        // this function returns.
        QObject::disconnect(watch);
        return seen;
    }

private slots:
    // A failed check here makes Qt Test skip the test functions, so none of them runs without a
    // simulator.
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }
    // Qt Test calls this before each test function, and again for each data row.
    void init() { sim.reset(); }

    void endsViewersAndTheSession()
    {
        auto app = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(app);
        // The ids are copied out now because the model is empty after the logout.
        QStringList ids;
        for (int row = 0; row < 3; ++row)
            ids << app->deviceModel()->idAt(row);
        for (const QString& id : ids)
            app->openCast(id);
        // openCast returns before the window exists. All three viewers are started first and then
        // awaited, so they start side by side.
        for (const QString& id : ids)
            QTRY_VERIFY_WITH_TIMEOUT(findCastWindow(id) != 0, 20000);
        // The pids have to be taken while the windows exist, since they are found through them.
        QList<qint64> pids;
        for (const QString& id : ids)
            pids << kv::desk::windowPid(findCastWindow(id));
        const int thumbRev = app->thumbRev();
        // Marks the last request before the logout, or 0 if there was none, so that the check at
        // the end looks only at later traffic.
        const qint64 since =
            sim.requests().isEmpty() ? 0 : sim.requests().last().toObject().value(QStringLiteral("seq")).toInteger();

        QElapsedTimer clock;
        clock.start();
        app->logout();
        // Logout blocks while the viewers end, and has to return in under 3000 ms. The checks that
        // follow do not wait, so everything must be done by then.
        QVERIFY2(clock.elapsed() < 2400 + 600, qPrintable(QString::number(clock.elapsed())));
        for (const qint64 pid : std::as_const(pids))
            QVERIFY2(!processAlive(pid), qPrintable(QString::number(pid)));
        QCOMPARE(app->openCastCount(), 0);
        QVERIFY(!anyCastOpen(*app));
        QVERIFY(!app->loggedIn());
        QCOMPARE(app->deviceModel()->rowCount(), 0);
        QCOMPARE(app->currentPage(), QStringLiteral("home"));
        QCOMPARE(app->statusText(), QString());
        // The user name is kept, unlike the rest of the session.
        QCOMPARE(app->username(), QStringLiteral("ops"));
        // One raise of its own, one from each viewer's finished handler during its wait.
        QCOMPARE(app->thumbRev(), thumbRev + 4);
        QVERIFY(!app->syncOn());
        QCOMPARE(app->groupInfo(), QString());
        // Nothing from the shell (the viewers may still have been starting their streams).
        QJsonArray sent;
        // Requests are sorted by user agent. One without that header reads as an empty string and
        // so counts against the shell.
        for (const QJsonValue& request : sim.requests({}, since))
            if (!request.toObject()
                     .value(QStringLiteral("headers"))
                     .toObject()
                     .value(QStringLiteral("user-agent"))
                     .toString()
                     .startsWith(QLatin1String("kv-pc-cast")))
                sent.append(request);
        QVERIFY2(sent.isEmpty(), QJsonDocument(sent).toJson(QJsonDocument::Compact).left(600).constData());
    }

    void logoutWithoutViewersOrSession()
    {
        auto app = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(app);
        const int thumbRev = app->thumbRev();
        app->logout();
        // With no viewer open only logout's own raise remains, against four with three viewers.
        QCOMPARE(app->thumbRev(), thumbRev + 1);

        // Again, with no session left: only what is not empty yet changes.
        QSignalSpy loggedIn(app.get(), &AppController::loggedInChanged);
        QSignalSpy demo(app.get(), &AppController::demoModeChanged);
        QSignalSpy status(app.get(), &AppController::statusTextChanged);
        QSignalSpy casts(app.get(), &AppController::openCastCountChanged);
        app->logout();
        QCOMPARE(loggedIn.size(), 0);
        QCOMPARE(demo.size(), 0);
        QCOMPARE(status.size(), 0);
        QCOMPARE(app->thumbRev(), thumbRev + 2);
        QCOMPARE(app->currentPage(), QStringLiteral("home"));
        QCOMPARE(app->username(), QStringLiteral("ops"));
    }

    // A viewer still starting at logout does not block the same device after the next login.
    void deviceStillStartingOpensAfterTheNextLogin()
    {
        const QString token = sim.customerToken(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        const SimProcess::Reply list =
            SimProcess::get(sim.userBase() + QStringLiteral("/client/device_list?page=1&pagesize=200"),
                            {{"Authorization", "Bearer " + token.toUtf8()}});
        // An empty device list gives an empty string here rather than a failure, and the check
        // below stops the test.
        const QString shared = list.json.value(QStringLiteral("data"))
                                   .toArray()
                                   .first()
                                   .toObject()
                                   .value(QStringLiteral("sbid"))
                                   .toString();
        QVERIFY(!shared.isEmpty());
        auto app = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(app);
        app->openCast(shared);
        // Checked without running the event loop in between, so the viewer is still starting when
        // logout is called.
        QCOMPARE(app->statusText(), QStringLiteral("正在打开云机…"));
        app->logout();
        QVERIFY(login(*app, QStringLiteral("alice"), QStringLiteral("cust-pw")));
        app->openCast(shared);
        // The new viewer counts as soon as it is opened, before its window appears.
        QCOMPARE(app->openCastCount(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(findCastWindow(shared) != 0, 20000);
        app->logout();
        QCOMPARE(app->openCastCount(), 0);
    }

    // A support poll still on its way at logout brings nothing into the next session.
    void heldSupportPollChangesNothing()
    {
        auto app = signedIn(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        QVERIFY(app);
        // Set before the desk opens, so that the first poll is the one held for 600 ms.
        QVERIFY(sim.addFault({{QStringLiteral("route"), QStringLiteral("cs/poll")},
                              {QStringLiteral("delayMs"), 600},
                              {QStringLiteral("times"), 1}}));
        app->openCsDesk();
        // Logging out earlier could come before the poll was sent, and then no late reply would be
        // tested.
        QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("cs/poll")).size(), 1, 5000);
        app->logout();
        QSignalSpy messages(app.get(), &AppController::csMessagesChanged);
        QSignalSpy link(app.get(), &AppController::csLinkChanged);
        QVERIFY(replyFinished(*app, QStringLiteral("cs/poll")));
        // Lets work queued by the reply's handlers run before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(messages.size(), 0);
        QCOMPARE(link.size(), 0);
        QCOMPARE(app->csLink(), QStringLiteral("idle"));
        QVERIFY(app->csMessages().isEmpty());
        QVERIFY(!app->csOpen());
    }

    // Replies of the ended session that arrive after the logout change nothing.
    void lateRepliesChangeNothing_data()
    {
        // The same text selects the delayed route in the simulator and is looked for in the
        // finished URL.
        QTest::addColumn<QString>("route");
        QTest::newRow("device list") << QStringLiteral("ops.device.list.json");
        QTest::newRow("stream configuration") << QStringLiteral("admin/stream_config.json");
    }
    void lateRepliesChangeNothing()
    {
        QFETCH(QString, route);
        auto app = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(app);
        // Added after the sign-in, so that a request made during the login cannot use up the
        // single delay.
        QVERIFY(sim.addFault(
            {{QStringLiteral("route"), route}, {QStringLiteral("delayMs"), 600}, {QStringLiteral("times"), 1}}));
        if (route.contains(QLatin1String("stream_config")))
            app->refreshStreamConfig();
        else
            app->refreshDevices();
        app->logout();
        // Read after the logout, which raises the number itself.
        const int thumbRev = app->thumbRev();
        QSignalSpy reset(app->deviceModel(), &QAbstractItemModel::modelReset);
        QSignalSpy thumbs(app.get(), &AppController::thumbConfigChanged);
        QVERIFY(replyFinished(*app, route));
        QCoreApplication::processEvents();
        // The row count alone would miss a reset from empty to empty, so resets are counted too.
        QCOMPARE(reset.size(), 0);
        QCOMPARE(app->deviceModel()->rowCount(), 0);
        QCOMPARE(app->thumbRev(), thumbRev);
        QCOMPARE(thumbs.size(), 0);
        QCOMPARE(app->statusText(), QString());
        QVERIFY(!app->busy());
    }
};

QTEST_MAIN(TestLogout)
#include "tst_logout.moc"
