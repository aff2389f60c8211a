// The settings page in the signed-in shell: choosing a look while following the clock, the follow
// card while already in use, the legal links and the local card.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "shell_window.h"
#include "sim_process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

using kvtest::ShellWindow;
using kvtest::SimProcess;

// One kv-sim with a staff account serves all the tests, while each test builds its own signed-in
// ShellWindow through onSettings. init removes the settings file before each test, so a look
// stored by one test is not there for the next.
class TestSettingsPage : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("o-pw")}}, .devices = 1}};

    // Signs in at the simulator's admin base before the shell is loaded, then goes to the settings
    // page. Returns null if the login takes over 10 seconds, the shell does not load or the page
    // does not appear, so callers check the pointer first.
    std::unique_ptr<ShellWindow> onSettings()
    {
        auto ui = std::make_unique<ShellWindow>();
        ui->app.setAdvancedOpen(true);
        ui->app.setApiBase(sim.adminBase());
        ui->app.setUsername(QStringLiteral("ops"));
        ui->app.login(QStringLiteral("o-pw"));
        if (!QTest::qWaitFor([&] { return ui->app.loggedIn(); }, 10000) || !ui->load())
            return nullptr;
        ui->app.navigate(QStringLiteral("settings"));
        // The explicit move is needed: inside a conditional expression a local is not moved
        // implicitly, and a unique_ptr cannot be copied.
        return ui->waitItem(QStringLiteral("settingsPage")) ? std::move(ui) : nullptr;
    }

    // Reads through a new QSettings on the settings file, so the answer does not come from the
    // ThemeManager under test. A missing key reads as an empty string or false.
    static QVariant stored(const char* key)
    {
        return QSettings(settingsFilePath(), QSettings::IniFormat).value(QLatin1String(key));
    }

private slots:
    void initTestCase()
    {
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void init() { QFile::remove(settingsFilePath()); }

    void lookCardStopsFollowing()
    {
        auto ui = onSettings();
        QVERIFY(ui);
        // With following on, the follow card is selected and the light card is not chosen, so the
        // click below has to change both.
        ui->theme.setFollowSystem(true);
        QQuickItem* light = ui->item(QStringLiteral("lightLookCard"));
        QQuickItem* follow = ui->item(QStringLiteral("followCard"));
        QVERIFY(!light->property("chosen").toBool());
        QVERIFY(follow->property("selected").toBool());
        ui->click(light);
        QCOMPARE(ui->theme.mode(), QStringLiteral("light"));
        QVERIFY(!ui->theme.followSystem());
        QCOMPARE(stored("theme/mode").toString(), QStringLiteral("light"));
        QCOMPARE(stored("theme/followSystem").toBool(), false);
        QVERIFY(light->property("chosen").toBool());
        QVERIFY(!ui->item(QStringLiteral("darkLookCard"))->property("chosen").toBool());
        QVERIFY(!follow->property("selected").toBool());
    }

    void followCardInUseChangesNothing()
    {
        auto ui = onSettings();
        QVERIFY(ui);
        ui->theme.setFollowSystem(true);
        // Turning following on has already written the file, so it exists here. Comparing raw
        // bytes catches a change to any key.
        QFile before(settingsFilePath());
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray written = before.readAll();
        before.close();
        // The spies start after following is on and so count only what the click causes.
        QSignalSpy follow(&ui->theme, &ThemeManager::followSystemChanged);
        QSignalSpy theme(&ui->theme, &ThemeManager::themeChanged);
        ui->click(ui->item(QStringLiteral("followCard")));
        QCOMPARE(follow.size(), 0);
        QCOMPARE(theme.size(), 0);
        QFile after(settingsFilePath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), written);

        // Not in use, it turns following on.
        ui->theme.setMode(QStringLiteral("dark"));
        // setMode has just turned following off, so this click meets the card in its other state.
        ui->click(ui->item(QStringLiteral("followCard")));
        QVERIFY(ui->theme.followSystem());
    }

    void legalLinksAndLocalCard()
    {
        auto ui = onSettings();
        QVERIFY(ui);
        QCOMPARE(ui->item(QStringLiteral("settingsDataDir"))->property("text").toString(),
                 QDir::cleanPath(qEnvironmentVariable("KV_PC_DATA")));
        QCOMPARE(ui->item(QStringLiteral("settingsVersion"))->property("text").toString(),
                 QStringLiteral("V0.1.7 · theme/mode"));
        ui->click(ui->item(QStringLiteral("settingsPrivacyLink")));
        QCOMPARE(ui->window->property("legalKind").toString(), QStringLiteral("privacy"));
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
