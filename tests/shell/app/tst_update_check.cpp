// The update check against kv-sim's update host: the version rule, the manifest's sources and the
// URLs refused, the entry chosen, the offer and the forced update it leads to, and code 1200 on the
// login replies.
#include "app/AppController.h"
#include "app/version_rule.h"
#include "core/data_paths.h"
#include "sim_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

namespace {

// The versions are JSON values, not strings, so that a row can also pass a number or null. The
// text {package} in the url is a placeholder: offerOrForce() expects the controller to end up with
// a real address ending in kv-pc-update.zip.
QJsonObject entry(const QJsonValue& minVersion, const QJsonValue& version,
                  const QString& channel = QStringLiteral("pc-win"))
{
    return QJsonObject{{"channel", channel},        {"track", "website"},  {"oem", "official"},
                       {"min_version", minVersion}, {"version", version},  {"url", "{package}"},
                       {"notes", "修复若干问题"},   {"sha256", "{sha256}"}};
}

}  // namespace

// One simulator process serves the whole class, and init() puts it back to a known state before
// each test and each data row. A test sets the manifest entries first and builds its AppController
// afterwards, because the controller fetches the manifest on its own when it starts. It then calls
// nextReply() so that this first fetch is over before anything is checked.
class TestUpdateCheck : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("o-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("a-pw")},
                                  {QStringLiteral("13800000001"), QStringLiteral("m-pw")}},
                    .devices = 3}};

    QString manifestUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/client-update/version.json").arg(sim.userPort());
    }

    // Returns true only when the simulator answers with code 0. A missing code reads as -1, so a
    // failed post is not mistaken for success.
    bool setEntries(const QJsonArray& entries)
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.adminPort());
        const QJsonObject settings{{"entries", entries}};
        return SimProcess::post(url, QJsonDocument(settings).toJson(), "application/json").json.value("code").toInt(-1)
            == 0;
    }

    // Waits for the controller's next finished request (the manifest fetch of its start, first).
    static bool nextReply(AppController& app)
    {
        // The spy is attached after the controller has been built. That is early enough because
        // the reply is delivered by the event loop, which first runs inside wait(). The network
        // manager must be a child of the controller for findChild() to reach it.
        QSignalSpy finished(app.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        return finished.wait(10000);
    }

private slots:
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }

    void init()
    {
        // The settings file outlives a test, and its manifest key wins over the environment. A key
        // left by a manifestSources() row would redirect the later tests.
        QFile::remove(settingsFilePath());
        QVERIFY(sim.reset());
        // The variable belongs to the whole process and several tests overwrite it, so it is set
        // again each time. It must be in place before a controller is built.
        qputenv("KV_PC_MANIFEST_URL", manifestUrl().toLocal8Bit());
    }

    void versionRule_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<qint64>("major");
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<qint64>("patch");
        QTest::addColumn<bool>("newer");
        // The suffix is dropped, so 0.1.7-x reads as 0.1.7. That equals the version compared
        // against in versionRule() and is not newer.
        QTest::newRow("suffix") << "0.1.7-x" << 0LL << 1LL << 7LL << false;
        // Surrounding blanks and the part from the plus sign on are both ignored, which leaves
        // 0.1.8.
        QTest::newRow("plus suffix") << " 0.1.8+build.3 " << 0LL << 1LL << 8LL << true;
        // Parts compare as numbers: 10 is above 7, whereas a text comparison would place "0.1.10"
        // before "0.1.7".
        QTest::newRow("two digits") << "0.1.10" << 0LL << 1LL << 10LL << true;
        // A part that is not given counts as zero, so v0.2 becomes 0, 2, 0. In the next row V1
        // becomes 1, 0, 0.
        QTest::newRow("leading v, two parts") << "v0.2" << 0LL << 2LL << 0LL << true;
        QTest::newRow("capital V") << "V1" << 1LL << 0LL << 0LL << true;
        QTest::newRow("empty") << "" << 0LL << 0LL << 0LL << false;
        // A part that is not a number reads as zero without stopping the parse. The result is 0,
        // 0, 9, which is below 0.1.7 because the second part decides before the third.
        QTest::newRow("unreadable part") << "0.x.9" << 0LL << 0LL << 9LL << false;
        // A fourth part is ignored, leaving 0.1.6.
        QTest::newRow("older") << "0.1.6.9" << 0LL << 1LL << 6LL << false;
    }

    void versionRule()
    {
        QFETCH(QString, candidate);
        QFETCH(qint64, major);
        QFETCH(qint64, minor);
        QFETCH(qint64, patch);
        QFETCH(bool, newer);
        const std::array<qint64, 3> parsed = parseVersion(candidate);
        QCOMPARE(parsed[0], major);
        QCOMPARE(parsed[1], minor);
        QCOMPARE(parsed[2], patch);
        // The first argument is the version in use and the second the candidate, so swapping them
        // would turn the answer round.
        QCOMPARE(isNewerVersion(QStringLiteral("0.1.7"), candidate), newer);
    }

    // What the chosen entry's min_version and version lead to.
    void offerOrForce_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("latest");
        // These rows hold for a controller whose own version is 0.1.7: a minimum of 0.1.8 forces,
        // a minimum of 0.1.7 does not, and 0.1.7 as the latest version offers nothing. When the
        // application's version moves, the rows have to move with it.
        QTest::newRow("min_version above: forced") << QJsonArray{entry("0.1.8", "0.2.0")} << "forced"
                                                   << "0.2.0";
        QTest::newRow("min_version equal, version above: offered") << QJsonArray{entry("0.1.7", "0.2.0")} << "offered"
                                                                   << "0.2.0";
        QTest::newRow("current: nothing") << QJsonArray{entry("0.1.0", "0.1.7")} << "none"
                                          << "";
        // The number 1 is read as the text "1", that is 1.0.0, and is newer. The null min_version
        // sets no lower bound, so the update is offered and not forced.
        QTest::newRow("version the number 1: offered") << QJsonArray{entry(QJsonValue(), 1)} << "offered"
                                                       << "1";
        // Read as text, 0.9 would be 0.9.0 and would be offered. The row expects nothing, so a
        // number with a fraction must not pass as a version with two parts.
        QTest::newRow("version the number 0.9: nothing") << QJsonArray{entry(QJsonValue(), 0.9)} << "none"
                                                         << "";
        // The second entry alone would force an update, since its minimum is 0.9.0. The first
        // entry already matches this distribution and is current, so the search ends there.
        QTest::newRow("only the first match counts")
            << QJsonArray{entry("0.1.0", "0.1.7"), entry("0.9.0", "0.9.0")} << "none"
            << "";
        // The number 7 is skipped because it is not an object. The mac entry would force an update
        // if its channel were not compared. The third entry is the one that gives the offer.
        QTest::newRow("other distributions and non-objects are passed over")
            << QJsonArray{7, entry("0.9.0", "0.9.0", "mac"), entry("0.1.0", "0.3.0")} << "offered"
            << "0.3.0";
        QJsonObject shouting = entry("0.1.0", "0.2.5");
        shouting["channel"] = "PC-Win";
        shouting["track"] = "Website";
        shouting["oem"] = "OFFICIAL";
        QTest::newRow("letter case ignored") << QJsonArray{shouting} << "offered"
                                             << "0.2.5";
        QTest::newRow("no entries") << QJsonArray{} << "none"
                                    << "";
    }

    void offerOrForce()
    {
        QFETCH(QJsonArray, entries);
        QFETCH(QString, outcome);
        QFETCH(QString, latest);
        QVERIFY(setEntries(entries));
        AppController app;
        QSignalSpy offered(&app, &AppController::updateAvailableChanged);
        // Both spies are attached before the event loop runs, so they see the signals that the
        // first fetch causes.
        QSignalSpy forced(&app, &AppController::forceUpdateChanged);
        QVERIFY(nextReply(app));
        QCOMPARE(app.forceUpdate(), outcome == QLatin1String("forced"));
        QCOMPARE(app.updateAvailable(), outcome == QLatin1String("offered"));
        // Rows with the outcome "none" expect an empty text here: a version that leads to no
        // update is not published either.
        QCOMPARE(app.updateLatestVersion(), latest);
        if (outcome == QLatin1String("none")) {
            QVERIFY(offered.isEmpty() && forced.isEmpty());
            return;
        }
        QCOMPARE(app.updateNotes(), QStringLiteral("修复若干问题"));
        QVERIFY(app.updateUrl().endsWith(QLatin1String("/client-update/kv-pc-update.zip")));
        // This also holds for rows that are only offered, so the signal does not by itself mean
        // that forceUpdate() became true. A listener has to read the value.
        QCOMPARE(forced.size(), 1);
        const QJsonObject fetch = sim.requests(QStringLiteral("/client-update/version.json")).first().toObject();
        // The recorded headers are searched as one JSON text, so a header name containing x-kv- is
        // found wherever it stands.
        QVERIFY2(!QJsonDocument(fetch.value("headers").toObject()).toJson().contains("x-kv-"), "the fetch is bare");
    }

    // The settings key first, then the environment; blanks fall through.
    void manifestSources_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("from");
        QTest::newRow("settings win") << "settings"
                                      << "env"
                                      << "settings";
        QTest::newRow("blank setting") << "   "
                                       << "env"
                                       << "env";
        QTest::newRow("no setting") << ""
                                    << "env"
                                    << "env";
    }

    void manifestSources()
    {
        QFETCH(QString, setting);
        QFETCH(QString, environment);
        QFETCH(QString, from);
        // The tag goes into the query string, where the simulator records it, so the request
        // itself tells which source supplied the address. A blank tag is returned unchanged,
        // because the blank is what the row wants to store.
        const auto tagged = [this](const QString& tag) {
            return tag.trimmed().isEmpty() ? tag : manifestUrl() + QStringLiteral("?from=") + tag;
        };
        // An empty setting leaves the key out altogether, while three spaces are stored as a blank
        // value, so both cases are covered. The temporary QSettings is destroyed at the end of the
        // statement, which writes the file before the controller reads it.
        if (!setting.isEmpty())
            QSettings(settingsFilePath(), QSettings::IniFormat)
                .setValue(QStringLiteral("update/manifestUrl"), tagged(setting));
        qputenv("KV_PC_MANIFEST_URL", tagged(environment).toLocal8Bit());
        AppController app;
        QVERIFY(nextReply(app));
        const QJsonArray fetched = sim.requests(QStringLiteral("/client-update/version.json"));
        // Exactly one request also shows that the source that lost was not tried as well.
        QCOMPARE(fetched.size(), 1);
        // The simulator records the query as a list of name and value pairs, so index 1 of the
        // first pair is the value of "from".
        QCOMPARE(fetched.first().toObject().value("query").toArray().first().toArray().at(1).toString(), from);
    }

    // The manifest vouches for code that is run: it is fetched over https or from this machine only.
    void refusedManifestUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("http to another host") << "http://updates.example.com/client-update/version.json";
        QTest::newRow("http to a LAN address") << "http://192.168.1.20:60002/client-update/version.json";
        QTest::newRow("file") << "file:///tmp/version.json";
        // The loopback address does not excuse another scheme: this host would be accepted over
        // http.
        QTest::newRow("ftp") << "ftp://127.0.0.1/version.json";
        QTest::newRow("no host") << "version.json";
    }

    void refusedManifestUrls()
    {
        QFETCH(QString, url);
        qputenv("KV_PC_MANIFEST_URL", url.toLocal8Bit());
        AppController app;
        // The expected warning is registered after the controller is built, so the call below has
        // to produce it. Qt Test fails the test if a registered message does not arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^T122 manifest URL refused")));
        app.checkForUpdate();
        // A request that had been started would show at once as a reply object below the
        // controller's network manager, so there is no need to wait.
        QVERIFY(app.findChildren<QNetworkReply*>().isEmpty());
    }

    void unreachableManifest()
    {
        // The test relies on nothing listening on this local port, so that the connection fails.
        qputenv("KV_PC_MANIFEST_URL", "http://127.0.0.1:9/client-update/version.json");
        AppController app;
        // The pattern wants at least one character between the quotes, so the log has to carry a
        // reason for the failure.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^T122 manifest fetch failed \".+\"$")));
        QVERIFY(nextReply(app));
        QVERIFY(!app.forceUpdate() && !app.updateAvailable());
        // A failed check is logged but not shown: the user's status line stays empty.
        QCOMPARE(app.statusText(), QString());
    }

    // Code 1200 on either login reply forces the update; the login shows "请更新客户端".
    void code1200OnLogin_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("password login") << "admin/login";
        QTest::newRow("SMS login") << "api/smslogin";
    }

    void code1200OnLogin()
    {
        QFETCH(QString, route);
        // With an empty manifest the controller's own check finds nothing, so the update state
        // checked below can come only from the login reply.
        QVERIFY(setEntries({}));
        const QJsonObject data{
            {"min_version", "0.2.0"}, {"version", "0.2.1"}, {"url", "https://x/p.zip"}, {"notes", "必须更新"}};
        const QJsonObject body{{"code", 1200}, {"msg", "请更新"}, {"data", data}};
        // The simulator answers this route with the given body in place of its normal reply.
        QVERIFY(sim.addFault({{"route", route}, {"body", body}}));
        AppController app;
        QVERIFY(nextReply(app));
        app.setAdvancedOpen(true);
        app.setApiBase(sim.adminBase());
        if (route == QLatin1String("admin/login")) {
            app.setUsername(QStringLiteral("alice"));
            app.login(QStringLiteral("a-pw"));
        } else {
            // The SMS login is preceded by a code request, which has to finish before the login is
            // sent.
            app.requestSmsCode(QStringLiteral("13800000001"), QStringLiteral("forget"));
            QTRY_VERIFY(!app.busy());
            app.loginWithSms(QStringLiteral("13800000001"), QStringLiteral("123456"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(app.forceUpdate(), 10000);
        // Entering the forced update also has to end the login's busy state.
        QVERIFY(!app.busy());
        QCOMPARE(app.statusText(), QStringLiteral("请更新客户端"));
        QCOMPARE(app.updateMinVersion(), QStringLiteral("0.2.0"));
        QCOMPARE(app.updateLatestVersion(), QStringLiteral("0.2.1"));
        QCOMPARE(app.updateNotes(), QStringLiteral("必须更新"));
        // The 1200 ends the attempt: the controller does not go on to the client/login route.
        QVERIFY(sim.requests(QStringLiteral("client/login")).isEmpty());
        // Refused from now on.
        app.login(QStringLiteral("a-pw"));
        QCOMPARE(app.statusText(), QStringLiteral("请更新客户端"));
    }

    // Signed in: 1200 drops the token and leaves the fleet; a second 1200 only updates the fields.
    void code1200WhileSignedIn()
    {
        QVERIFY(setEntries({}));
        AppController app;
        QVERIFY(nextReply(app));
        app.setAdvancedOpen(true);
        app.setApiBase(sim.adminBase());
        app.setUsername(QStringLiteral("ops"));
        app.login(QStringLiteral("o-pw"));
        // Being signed in is not enough, because the device list arrives in its own reply. The 3
        // matches the simulator's device count.
        QTRY_VERIFY_WITH_TIMEOUT(app.loggedIn() && app.deviceModel()->rowCount() == 3, 10000);
        const int rows = app.deviceModel()->rowCount();
        // The spies start after the sign-in, so its own signals are not in the counts below.
        QSignalSpy loggedIn(&app, &AppController::loggedInChanged);
        QSignalSpy forced(&app, &AppController::forceUpdateChanged);
        // The code arrives here as the string "1200" and has to act like the number. The data
        // holds only min_version, so the other update fields may be absent.
        app.handleForceUpdateReply({{"code", "1200"}, {"data", QJsonObject{{"min_version", "0.3.0"}}}});
        QVERIFY(app.forceUpdate());
        QVERIFY(!app.loggedIn());
        QCOMPARE(loggedIn.size(), 1);
        // Signing out this way does not clear the device model, so its rows are still there.
        QCOMPARE(app.deviceModel()->rowCount(), rows);
        app.handleForceUpdateReply({{"code", 1200}, {"data", QJsonObject{{"min_version", "0.4.0"}}}});
        QCOMPARE(app.updateMinVersion(), QStringLiteral("0.4.0"));
        // Each 1200 reply emits forceUpdateChanged once, because the fields may differ although
        // the flag stays true. The sign-out is not repeated, so loggedIn keeps its single signal.
        QCOMPARE(forced.size(), 2);
        QCOMPARE(loggedIn.size(), 1);
        // A neighbouring code is passed over without a signal.
        app.handleForceUpdateReply({{"code", 1201}});
        QCOMPARE(forced.size(), 2);
    }

    // An offer, then a forced update: the offer is withdrawn first, and stays hidden underneath.
    void offerThenForced()
    {
        QVERIFY(setEntries({entry("0.1.0", "0.2.0")}));
        AppController app;
        QVERIFY(nextReply(app));
        QVERIFY(app.updateAvailable());
        QStringList order;
        connect(&app, &AppController::updateAvailableChanged, this, [&] { order << "available"; });
        connect(&app, &AppController::forceUpdateChanged, this, [&] { order << "forced"; });
        app.enterForcedUpdate(QStringLiteral("0.2.0"), QStringLiteral("0.2.0"), QString(), QString(), QString());
        // Both slots run directly when their signal is emitted, so the list holds the true order.
        QCOMPARE(order, QStringList({"available", "forced"}));
        QVERIFY(!app.updateAvailable());
        // During a forced update there is no visible offer left to withdraw, so dismissing emits
        // nothing and the list keeps its two items.
        app.dismissUpdateDialog();
        QCOMPARE(order.size(), 2);
    }

    // Dismissing withdraws the offer once; an offer that arrives while forced stays hidden.
    void availableReadsFalseWhileForced()
    {
        QVERIFY(setEntries({entry("0.1.0", "0.2.0")}));
        AppController app;
        QVERIFY(nextReply(app));
        QVERIFY(app.updateAvailable());
        QSignalSpy offered(&app, &AppController::updateAvailableChanged);
        app.dismissUpdateDialog();
        app.dismissUpdateDialog();
        QVERIFY(!app.updateAvailable());
        // The second dismissal finds no offer and stays silent, so two calls give one signal.
        QCOMPARE(offered.size(), 1);
        app.handleForceUpdateReply({{"code", 1200}});
        QVERIFY(app.forceUpdate());
        app.checkForUpdate();
        QVERIFY(nextReply(app));
        // One more signal has come since the dismissal although the value still reads false, so a
        // listener must not take the signal as a sign of a visible offer.
        QCOMPARE(offered.size(), 2);
        QVERIFY(!app.updateAvailable());
        // Reads the value through the meta-object system as well, which is the way a QML binding
        // sees it.
        QCOMPARE(app.property("updateAvailable").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_update_check.moc"
