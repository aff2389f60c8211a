// The controller's own rules: navigation, toasts, clipboard, constants, API base policy and roles.
#include "app/AppController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// Checks AppController through its public calls, reading the outcome back from getters, signal
// counts and the clipboard. Each test function, and each row of a data-driven one, starts with a
// controller of its own, so expected signal counts begin at zero and pages begin at home.
// Functions ending in _data fill the table that Qt Test feeds to the function of the same name
// without that ending.
class TestAppController : public QObject {
    Q_OBJECT

private slots:
    void navigate_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("shown");
        // Surrounding blanks and letter case are ignored, and several names lead to the same page:
        // cast, immersive and group all show devices.
        QTest::newRow("alias with case and blanks") << QStringLiteral("  Cast ") << QStringLiteral("devices");
        QTest::newRow("immersive") << QStringLiteral("immersive") << QStringLiteral("devices");
        QTest::newRow("group") << QStringLiteral("GROUP") << QStringLiteral("devices");
        QTest::newRow("settings") << QStringLiteral("settings") << QStringLiteral("settings");
        QTest::newRow("unknown keeps home") << QStringLiteral("nowhere") << QStringLiteral("home");
        QTest::newRow("empty keeps home") << QString() << QStringLiteral("home");
    }
    void navigate()
    {
        QFETCH(QString, page);
        QFETCH(QString, shown);
        AppController app;
        QSignalSpy changed(&app, &AppController::currentPageChanged);
        app.navigate(page);
        QCOMPARE(app.currentPage(), shown);
        // A new controller is already at home, so the unknown and empty rows change nothing and
        // emit nothing.
        QCOMPARE(changed.count(), shown == QLatin1String("home") ? 0 : 1);
        app.navigate(page);
        // Going to the page already shown must not emit again, so the count stays as it was.
        QCOMPARE(changed.count(), shown == QLatin1String("home") ? 0 : 1);
    }

    void toastAlwaysEmitsAndClearOnlyWhenSet()
    {
        AppController app;
        QSignalSpy spy(&app, &AppController::toastChanged);
        app.clearToast();
        QCOMPARE(spy.count(), 0);
        app.showToast(QStringLiteral("x"));
        app.showToast(QStringLiteral("x"));
        // The same text twice gives two signals; a check for changed text in showToast would make
        // this 1. Clearing differs: it emits only while a toast is set.
        QCOMPARE(spy.count(), 2);
        app.clearToast();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(app.toast(), QString());
    }

    void copyTextTrimsAndSaysSo()
    {
        AppController app;
        // Seeded so that the blank copy below can be seen to leave the clipboard alone; it shows
        // no toast either.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        app.copyText(QStringLiteral("   "));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(app.toast(), QString());
        app.copyText(QStringLiteral("  abc 1 "));
        // Only the outer blanks go; the one inside the text stays.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abc 1"));
        QCOMPARE(app.toast(), QStringLiteral("已复制"));
    }

    void constants()
    {
        AppController app;
        QCOMPARE(app.versionText(), QStringLiteral("V0.1.7"));
        QCOMPARE(app.maxCasts(), 30);
        // Read through the meta-object as well, the way QML reaches it, so renaming the property
        // fails here even if the getter remains.
        QCOMPARE(app.property("maxCasts").toInt(), 30);
        QCOMPARE(app.role(), QStringLiteral("staff"));
        QCOMPARE(app.currentPage(), QStringLiteral("home"));
        QCOMPARE(app.castMode(), QStringLiteral("ws"));
        QVERIFY(!app.loggedIn());
    }

    void apiBasePolicy_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<bool>("refused");
        // Loses its trailing slash and does not count as custom, so staffBase is expected to
        // differ from it.
        QTest::newRow("loopback dev base, trailing slash")
            << QStringLiteral("http://127.0.0.1:60002/") << QStringLiteral("http://127.0.0.1:60002") << false << false;
        QTest::newRow("localhost other port") << QStringLiteral("http://localhost:9999/backend")
                                              << QStringLiteral("http://localhost:9999/backend") << true << false;
        // Outer blanks and both trailing slashes are removed before the address is stored.
        QTest::newRow("https other host") << QStringLiteral(" https://api.example.com/backend// ")
                                          << QStringLiteral("https://api.example.com/backend") << true << false;
        // The upper-case scheme must not slip past the HTTPS rule. For a refused row the stored
        // and custom columns are not looked at.
        QTest::newRow("plain http elsewhere")
            << QStringLiteral("HTTP://api.example.com/backend") << QString() << false << true;
    }
    void apiBasePolicy()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(bool, custom);
        QFETCH(bool, refused);
        AppController app;
        const QString before = app.apiBase();
        app.setApiBase(value);
        if (refused) {
            // A refusal keeps the earlier base and gives its reason in the status text.
            QCOMPARE(app.apiBase(), before);
            QCOMPARE(app.statusText(), QStringLiteral("正式包仅允许 HTTPS 业务地址"));
            return;
        }
        QCOMPARE(app.apiBase(), stored);
        // A custom base is what the per-role bases return.
        QCOMPARE(app.staffBase() == stored, custom);
    }

    void roleForSmoke_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("client") << QStringLiteral("  CLIENT ") << QStringLiteral("user");
        // Staff is also the starting role, yet this row expects one signal: a recognised name
        // emits even when the role stays the same.
        QTest::newRow("ops") << QStringLiteral("ops") << QStringLiteral("staff");
        // An unknown name leaves the role at staff and emits nothing.
        QTest::newRow("unknown") << QStringLiteral("guest") << QStringLiteral("staff");
    }
    void roleForSmoke()
    {
        QFETCH(QString, role);
        QFETCH(QString, expected);
        AppController app;
        QSignalSpy roleSpy(&app, &AppController::roleChanged);
        app.setRoleForSmoke(role);
        QCOMPARE(app.role(), expected);
        QCOMPARE(app.roleLabel(),
                 expected == QLatin1String("user") ? QStringLiteral("个人") : QStringLiteral("工作台"));
        // Switching to the user role also switches the active base to the user one.
        if (expected == QLatin1String("user"))
            QCOMPARE(app.apiBase(), app.userBase());
        QCOMPARE(roleSpy.count(), role == QLatin1String("guest") ? 0 : 1);
    }

    void resolveBackendUrl_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("suffix");
        // The leading /backend is dropped before the rest is joined to apiBase, and a relative
        // path gains the slash it lacks; both rows end in /upload/a.png.
        QTest::newRow("backend path") << QStringLiteral("/backend/upload/a.png") << QStringLiteral("/upload/a.png");
        QTest::newRow("relative") << QStringLiteral("upload/a.png") << QStringLiteral("/upload/a.png");
        QTest::newRow("absolute") << QStringLiteral("https://cdn.example/a.png") << QString();
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
    }
    void resolveBackendUrl()
    {
        QFETCH(QString, path);
        QFETCH(QString, suffix);
        AppController app;
        const QString url = app.resolveBackendUrl(path);
        // An absolute address comes back trimmed but otherwise unchanged, and a blank one gives an
        // empty string; neither uses the suffix column.
        if (path.trimmed().startsWith(QLatin1String("https://")))
            QCOMPARE(url, path.trimmed());
        else if (path.trimmed().isEmpty())
            QCOMPARE(url, QString());
        else
            QCOMPARE(url, app.apiBase() + suffix);
    }
};

QTEST_MAIN(TestAppController)
#include "tst_app_controller.moc"
