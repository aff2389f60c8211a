// ThemeManager: the tokens of both looks, the stored mode and its spellings, following the clock, the
// forced-dark override, the settings it keeps and the style sheet it gives the application.
#include "core/ThemeManager.h"
#include "core/data_paths.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Reads a token by property name, the way QML does. An unknown name gives an invalid QVariant,
// which turns into an invalid colour or 0 and so fails the comparison.
QVariant token(const ThemeManager& theme, const char* name)
{
    return theme.property(name);
}

// The QSettings object ends with this function and writes its values out then, so a ThemeManager
// built afterwards finds them.
void writeThemeSettings(const QString& mode, bool follow)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("theme/mode"), mode);
    settings.setValue(QStringLiteral("theme/followSystem"), follow);
}

// The stored mode can differ from theme.mode(): on a forced-dark page the manager reports "dark"
// while the file keeps "light".
QString storedMode()
{
    return QSettings(settingsFilePath(), QSettings::IniFormat).value(QStringLiteral("theme/mode")).toString();
}

// Finds the timer as a child object of the manager. With a second QTimer child this could return
// the wrong one; without any it returns null.
QTimer* clockTimer(const ThemeManager& theme)
{
    return theme.findChild<QTimer*>();
}

}  // namespace

// Needs neither a window nor the simulator. Each test builds a ThemeManager on a settings file
// that init has removed, so it starts from the defaults unless the test writes the file first. The
// style sheet is set on the application and therefore outlives the manager that set it.
class TestThemeManager : public QObject {
    Q_OBJECT

private slots:
    void init() { QFile::remove(settingsFilePath()); }

    void colourTokens_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QColor>("dark");
        QTest::addColumn<QColor>("light");
        // The name serves as both row title and property name, so a failing row says which token
        // is wrong.
        auto row = [](const char* name, QColor dark, QColor light) {
            QTest::newRow(name) << QByteArray(name) << dark << light;
        };
        row("pageBg", QColor("#263445"), QColor("#F5F2EB"));
        row("cardBg", QColor("#1E2530"), QColor("#FFFFFF"));
        row("surface2", QColor("#262E3C"), QColor("#FFF7ED"));
        // The fourth number is the alpha out of 255: 15 gives white at about 6 percent. cardShadow
        // works the same way, with black at about half in the dark look and about 3 percent in the
        // light one.
        row("border", QColor(255, 255, 255, 15), QColor("#E8E3DA"));
        row("primary", QColor("#E8A33D"), QColor("#E8871E"));
        row("primaryDeep", QColor("#C2782A"), QColor("#D97706"));
        row("success", QColor("#00E5C8"), QColor("#2F6B4F"));
        row("danger", QColor("#FF4757"), QColor("#DC2626"));
        row("textPrimary", QColor("#FFFFFF"), QColor("#1C1917"));
        row("textSecondary", QColor("#8B94A3"), QColor("#8B7E6A"));
        row("decor", QColor("#F0D78C"), QColor("#F2ECE4"));
        row("dune", QColor("#3A2E22"), QColor("#E8E3DA"));
        row("onPrimary", QColor("#1A120B"), QColor("#FFFFFF"));
        // In the dark look both ends of the login gradient equal pageBg, so it is a flat colour;
        // only the light look has a visible gradient.
        row("loginGradTop", QColor("#263445"), QColor("#F5F2EB"));
        row("loginGradBottom", QColor("#263445"), QColor("#F2ECE4"));
        row("btnGradTop", QColor("#FFE98A"), QColor("#FFAD33"));
        row("btnGradBottom", QColor("#C2782A"), QColor("#E67300"));
        row("videoBg", QColor("#0B0E14"), QColor("#F3EBE0"));
        row("previewBg", QColor("#12161E"), QColor("#2C2620"));
        row("cardInk", QColor("#E8EEF6"), QColor("#1C1917"));
        row("cardShadow", QColor(0, 0, 0, 128), QColor(0, 0, 0, 8));
        row("wechat", QColor("#07C160"), QColor("#07C160"));
        row("alipay", QColor("#1677FF"), QColor("#1677FF"));
    }

    void colourTokens()
    {
        QFETCH(QByteArray, name);
        QFETCH(QColor, dark);
        QFETCH(QColor, light);
        // One manager is switched from dark to light, so a token that keeps its first value fails
        // on the second comparison.
        ThemeManager theme;
        theme.setMode(QStringLiteral("dark"));
        QCOMPARE(token(theme, name).value<QColor>(), dark);
        theme.setMode(QStringLiteral("light"));
        QCOMPARE(token(theme, name).value<QColor>(), light);
    }

    void textAndImageTokens()
    {
        ThemeManager theme;
        theme.setMode(QStringLiteral("dark"));
        QCOMPARE(theme.mode(), QStringLiteral("dark"));
        QCOMPARE(theme.packName(), QStringLiteral("沙漠暗夜"));
        QCOMPARE(theme.iconSet(), QStringLiteral("dark"));
        QCOMPARE(theme.logoSource(), QStringLiteral("qrc:/KvPc/assets/logo-vantorin-gold.png"));
        QCOMPARE(theme.loginBgSource(), QStringLiteral("qrc:/KvPc/assets/bg-login-dark.jpg"));
        QCOMPARE(theme.phoneScreenSource(), QStringLiteral("qrc:/KvPc/assets/phone-screen-dark.jpg"));
        theme.setMode(QStringLiteral("light"));
        QCOMPARE(theme.mode(), QStringLiteral("light"));
        QCOMPARE(theme.packName(), QStringLiteral("暖沙白昼"));
        QCOMPARE(theme.logoSource(), QStringLiteral("qrc:/KvPc/assets/logo-vantorin-day.png"));
        QCOMPARE(theme.loginBgSource(), QStringLiteral("qrc:/KvPc/assets/bg-login-light.jpg"));
        QCOMPARE(theme.phoneScreenSource(), QStringLiteral("qrc:/KvPc/assets/phone-screen-light.jpg"));
        QCOMPARE(theme.followWindow(), QStringLiteral("07:00–19:00"));

        // Every image a token names is in the resource.
        for (bool dark : {true, false}) {
            theme.setMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // Cutting three characters turns "qrc:/KvPc/…" into ":/KvPc/…", the form in which
            // QFile reaches a resource.
            for (const QString& url : {theme.logoSource(), theme.loginBgSource(), theme.phoneScreenSource()})
                QVERIFY2(QFile::exists(url.mid(3)), qPrintable(url));
        }
    }

    void sizeTokens()
    {
        // No mode is set, so the sizes are read only in the look the manager starts with.
        ThemeManager theme;
        const QList<QPair<const char*, int>> sizes = {
            {"fontTitle", 20},  {"fontSection", 16},  {"fontBody", 14},   {"fontCaption", 12}, {"fontMini", 12},
            {"radiusCard", 12}, {"radiusControl", 8}, {"radiusPill", 16}, {"hControl", 32},    {"hBar", 56},
            {"hNav", 40},       {"pagePad", 18},      {"pageGap", 12},    {"cardPad", 17}};
        for (const auto& [name, value] : sizes)
            QCOMPARE(token(theme, name).toInt(), value);
    }

    void setModeSpellings_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Night") << "Night"
                               << "dark";
        QTest::newRow("暗夜") << "暗夜"
                              << "dark";
        // Words that are not recognised, and the empty string, end up as dark; only the light
        // spellings lead away from it.
        QTest::newRow("unlisted word") << "sepia"
                                       << "dark";
        QTest::newRow("empty") << ""
                               << "dark";
        // Blanks and letter case are dropped before the word is compared: "  DAWN " is read as
        // dawn and stored as "light".
        QTest::newRow("dawn in capitals with blanks") << "  DAWN "
                                                      << "light";
        QTest::newRow("day") << "day"
                             << "light";
        QTest::newRow("白昼") << "白昼"
                              << "light";
        QTest::newRow("Light") << "Light"
                               << "light";
    }

    void setModeSpellings()
    {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        ThemeManager theme;
        // Following is switched on first so that setMode has something to turn off. The spy comes
        // after it, which makes the expected count one and not two.
        theme.setFollowSystem(true);
        QSignalSpy follow(&theme, &ThemeManager::followSystemChanged);
        theme.setMode(input);
        QCOMPARE(storedMode(), stored);
        QCOMPARE(theme.followSystem(), false);
        QCOMPARE(follow.count(), 1);
        QCOMPARE(theme.isDark(), stored == QLatin1String("dark"));
        // The timer is stopped but still exists as a child, so it can be found and asked here.
        QVERIFY(!clockTimer(theme)->isActive());
    }

    void switchEmitsOnlyOnChange()
    {
        ThemeManager theme;
        theme.setMode(QStringLiteral("dark"));
        QSignalSpy changed(&theme, &ThemeManager::themeChanged);
        // "night" is another spelling of the look already in use, so nothing changes and no signal
        // is sent.
        theme.setMode(QStringLiteral("night"));
        QCOMPARE(changed.count(), 0);
        theme.toggle();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!theme.isDark());
        // Applying the look again is not a change of look, so the count stays at one.
        theme.applyToApp();
        QCOMPARE(changed.count(), 1);
    }

    void nightByTheClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<bool>("night");
        // Night runs from 19:00 up to but not including 07:00. The rows sit on both sides of each
        // limit: 06:59:59 is night and 07:00 is day, 18:59:59 is day and 19:00 is night.
        QTest::newRow("midnight") << QTime(0, 0) << true;
        QTest::newRow("06:59") << QTime(6, 59, 59) << true;
        QTest::newRow("07:00") << QTime(7, 0) << false;
        QTest::newRow("noon") << QTime(12, 0) << false;
        QTest::newRow("18:59") << QTime(18, 59, 59) << false;
        QTest::newRow("19:00") << QTime(19, 0) << true;
        QTest::newRow("23:59") << QTime(23, 59) << true;
    }

    void nightByTheClock()
    {
        QFETCH(QTime, time);
        QFETCH(bool, night);
        QCOMPARE(ThemeManager::isNightAt(time), night);
        ThemeManager theme;
        theme.setMode(night ? QStringLiteral("light") : QStringLiteral("dark"));  // the clock must win
        // The clock is replaced before following is switched on, because setFollowSystem applies
        // the time at once; the look is checked below without waiting for a tick.
        theme.setClock([time] { return time; });
        theme.setFollowSystem(true);
        QCOMPARE(theme.isDark(), night);
        QCOMPARE(theme.mode(), night ? QStringLiteral("dark") : QStringLiteral("light"));
    }

    void clockTickCrossingNineteen()
    {
        // The clock function refers to this variable, so assigning to it moves the time. It is
        // declared before the manager and therefore outlives it.
        QTime now(18, 59);
        ThemeManager theme;
        theme.setClock([&now] { return now; });
        theme.setFollowSystem(true);
        QVERIFY(!theme.isDark());
        QTimer* clock = clockTimer(theme);
        QVERIFY(clock && clock->isActive());
        // A tick every 30 seconds, so a change at 07:00 or 19:00 shows up to about half a minute
        // late.
        QCOMPARE(clock->interval(), 30000);

        QSignalSpy changed(&theme, &ThemeManager::themeChanged);
        // Called by name through the meta-object, so the compiler does not notice a renamed slot.
        // At 18:59 it is still day, and a tick that changes nothing must stay silent.
        QMetaObject::invokeMethod(&theme, "onClockTick");
        QCOMPARE(changed.count(), 0);
        // The real timer, sped up, carries the tick across 19:00.
        now = QTime(19, 0, 10);
        // Setting the interval restarts a running timer, so the next tick comes after about 1 ms
        // and no longer after 30 seconds.
        clock->setInterval(1);
        QVERIFY(changed.wait(5000));
        QVERIFY(theme.isDark());
        // Stopped so that the call below is the only further tick. At 19:00:40 it is still night,
        // and the count must stay at the one change from crossing 19:00.
        clock->stop();
        now = QTime(19, 0, 40);
        QMetaObject::invokeMethod(&theme, "onClockTick");
        QCOMPARE(changed.count(), 1);
    }

    void toggleWhileFollowingInTheEvening()
    {
        ThemeManager theme;
        theme.setMode(QStringLiteral("light"));
        theme.setClock([] { return QTime(21, 30); });
        theme.setFollowSystem(true);
        QVERIFY(theme.isDark());
        // toggle starts from the chosen mode, not from the look on screen. The choice was light
        // while the clock showed dark, so it becomes dark; following ends and the picture stays as
        // it was.
        theme.toggle();
        QCOMPARE(storedMode(), QStringLiteral("dark"));
        QVERIFY(!theme.followSystem());
        QVERIFY(theme.isDark());
    }

    void followSystemIsSaved()
    {
        ThemeManager theme;
        QSignalSpy follow(&theme, &ThemeManager::followSystemChanged);
        theme.setFollowSystem(true);
        QCOMPARE(follow.count(), 1);
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("theme/followSystem")).toBool(), true);
        // The mode is written along with the follow flag. This manager runs on the real clock, so
        // the look may be either, yet the stored mode is the default "dark" and not what the clock
        // shows.
        QCOMPARE(settings.value(QStringLiteral("theme/mode")).toString(), QStringLiteral("dark"));
        QVERIFY(clockTimer(theme)->isActive());
        // Setting the value it already has sends no second signal.
        theme.setFollowSystem(true);
        QCOMPARE(follow.count(), 1);
    }

    void forcedDark()
    {
        ThemeManager theme;
        theme.setMode(QStringLiteral("light"));
        QSignalSpy toast(&theme, &ThemeManager::toastChanged);
        // An empty text selects the built-in message. The look turns dark for the page only, and
        // the stored choice stays light.
        theme.enterForcedDarkPage(QString());
        QCOMPARE(theme.toast(), QStringLiteral("为保证画面清晰度，已自动切至暗夜。"));
        QCOMPARE(theme.mode(), QStringLiteral("dark"));
        QVERIFY(theme.forcedDark());
        QCOMPARE(storedMode(), QStringLiteral("light"));
        // Entering again while already forced is ignored: "again" is not shown and the toast count
        // stays at one.
        theme.enterForcedDarkPage(QStringLiteral("again"));
        QCOMPARE(toast.count(), 1);
        theme.clearToast();
        QCOMPARE(toast.count(), 2);
        // The toast is already empty, so clearing it once more sends nothing.
        theme.clearToast();
        QCOMPARE(toast.count(), 2);
        theme.leaveForcedDarkPage();
        QVERIFY(!theme.isDark());

        theme.setMode(QStringLiteral("dark"));
        // With dark already chosen the page changes nothing for the user, so no message appears.
        theme.enterForcedDarkPage(QString());
        QCOMPARE(theme.toast(), QString());
        QCOMPARE(toast.count(), 2);
    }

    void startsFromTheSettingsFile_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << "light" << false;
        QTest::newRow("dark") << "dark" << true;
        QTest::newRow("unknown reads as dark") << "purple" << true;
    }

    void startsFromTheSettingsFile()
    {
        QFETCH(QString, mode);
        QFETCH(bool, dark);
        // Written before the manager is built, because the constructor reads it. Following is off,
        // so the time of day cannot decide the look.
        writeThemeSettings(mode, false);
        ThemeManager theme;
        QCOMPARE(theme.isDark(), dark);
        // Nothing has called applyToApp here; building the manager is enough to style the
        // application. The sheet's opening comment tells which of the two looks it is.
        const QString sheet = qApp->styleSheet();
        QVERIFY2(sheet.startsWith(dark ? QStringLiteral("/* 沙漠暗夜 · 去金边：靠底色差 + 阴影 */")
                                       : QStringLiteral("/* 暖沙白昼 · 独立一套 */")),
                 qPrintable(sheet.left(60)));
    }

    void styleSheetFollowsTheLook()
    {
        ThemeManager theme;
        theme.setMode(QStringLiteral("dark"));
        // This is the dark page background; the colour looked for after the switch is one of the
        // light look's tokens.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("#263445")));
        theme.setMode(QStringLiteral("light"));
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("#F2ECE4")));
        // Equality with the whole light sheet (false means not dark) shows that the old sheet is
        // replaced and not added to.
        QCOMPARE(qApp->styleSheet(), ThemeManager::styleSheetFor(false));
    }
};

QTEST_MAIN(TestThemeManager)
#include "tst_theme_manager.moc"
