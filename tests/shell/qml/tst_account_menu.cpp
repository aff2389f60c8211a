// The account menu of the signed-in shell: its head for each role, the place below the account chip
// (8 px inside the window at the right edge), a second toggle and a press beside it closing it, and
// the entries (and the avatar of its head) reaching their operations.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "shell_window.h"
#include "sim_process.h"

#include <QApplication>
#include <QFile>

using kvtest::ShellWindow;
using kvtest::SimProcess;

namespace {

// The open prompt titled title, if any.
QObject* openPrompt(const ShellWindow& ui, const QString& title)
{
    // Goes through all QObject descendants, not just items, and picks by title. An object without
    // these properties yields an empty string and false, so it drops out.
    for (QObject* object : ui.window->findChildren<QObject*>()) {
        if (object->property("titleText").toString() == title && object->property("visible").toBool())
            return object;
    }
    return nullptr;
}

}  // namespace

// The tests share one simulator process, while each test or data row signs in with a window of its
// own.
class TestAccountMenu : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("o-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("a-pw")}},
                    .devices = 2}};

    // Signs in first and loads the QML only once loggedIn() holds, so the window comes up with the
    // signed-in shell. Gives null when the login, the load or the wait for the account chip fails;
    // callers check that before using it.
    std::unique_ptr<ShellWindow> signedIn(const QString& name, const QString& password)
    {
        auto ui = std::make_unique<ShellWindow>();
        ui->app.setAdvancedOpen(true);
        ui->app.setApiBase(sim.adminBase());
        ui->app.setUsername(name);
        ui->app.login(password);
        if (!QTest::qWaitFor([&] { return ui->app.loggedIn(); }, 10000) || !ui->load()
            || !ui->waitItem(QStringLiteral("accountChip")))
            return nullptr;
        return ui;
    }

    // The chip toggles the menu, so call this only while the menu is closed. Gives null if the
    // panel does not become visible within waitItem's default time.
    static QQuickItem* openMenu(const ShellWindow& ui)
    {
        ui.click(ui.item(QStringLiteral("accountChip")));
        return ui.waitItem(QStringLiteral("accountMenuPanel"));
    }

private slots:
    void initTestCase()
    {
        // Runs before the first init(), so the identity is set when the settings path is first
        // asked for. The cast holds because QTEST_MAIN creates a QApplication in a build with Qt
        // Widgets.
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    // Runs before each data row as well as each test, so no window starts from settings an earlier
    // one saved. A missing file is fine: the result of the removal is ignored.
    void init() { QFile::remove(settingsFilePath()); }

    // Without a profile number the second line is the role's label; without an avatar, the user icon.
    // Staff have no profile; kv-sim gives a customer a nickname and an avatar but no mobile number.
    void head_data()
    {
        // The first two columns are the login; the other three are what the menu's head should
        // then show.
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("userIcon");
        QTest::newRow("staff") << "ops"
                               << "o-pw"
                               << "ops"
                               << "工作台" << true;
        QTest::newRow("customer") << "alice"
                                  << "a-pw"
                                  << "昵称-alice"
                                  << "个人" << false;
    }

    void head()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, name);
        QFETCH(QString, second);
        QFETCH(bool, userIcon);
        auto ui = signedIn(account, password);
        QVERIFY(ui);
        QVERIFY(openMenu(*ui));
        // The name is polled because it may settle after the menu opens; once it matches, the
        // second line is compared without waiting. The icon is polled again, as its state may
        // change later.
        QTRY_COMPARE(ui->item(QStringLiteral("accountMenuName"))->property("text").toString(), name);
        QCOMPARE(ui->item(QStringLiteral("accountMenuMobile"))->property("text").toString(), second);
        QTRY_COMPARE(ui->item(QStringLiteral("accountMenuUserIcon"))->isVisible(), userIcon);
    }

    void placeAndClose()
    {
        auto ui = signedIn(QStringLiteral("ops"), QStringLiteral("o-pw"));
        QVERIFY(ui);
        QQuickItem* panel = openMenu(*ui);
        QVERIFY(panel);
        // The panel's parent is the item that gets positioned and hidden, so the checks below look
        // at that one.
        QQuickItem* menu = panel->parentItem();
        QQuickItem* chip = ui->item(QStringLiteral("accountChip"));
        // menu->y() is relative to the menu's parent, so the chip's lower edge is mapped into the
        // same coordinates before the two are compared.
        const QPointF chipBottom = chip->mapToItem(menu->parentItem(), QPointF(0, chip->height()));
        QCOMPARE(menu->y(), chipBottom.y() + 8);
        const qreal right = menu->x() + menu->width();
        // Half a pixel is allowed for rounding: in a parent 1280 wide the right edge may reach
        // 1272.5.
        QVERIFY2(right <= menu->parentItem()->width() - 8 + 0.5, qPrintable(QString::number(right)));
        QCOMPARE(menu->width(), 248.0);

        // A second toggle closes it; so does a press beside it.
        QMetaObject::invokeMethod(menu, "toggleBelow", Q_ARG(QVariant, QVariant::fromValue(chip)),
                                  Q_ARG(QVariant, QVariant::fromValue(menu->parentItem())));
        // Checked without polling: the invoked function runs directly on this thread, so it has
        // finished by now.
        QVERIFY(!menu->isVisible());
        QVERIFY(openMenu(*ui));
        // A point near the bottom left corner, away from the menu at the upper right.
        QTest::mouseClick(ui->window, Qt::LeftButton, Qt::NoModifier, QPoint(40, ui->window->height() - 40));
        QTRY_VERIFY(!menu->isVisible());
    }

    void entries_data()
    {
        // The value is the end of the entry's object name, "accountMenu_" plus the entry;
        // avatarPicture is the exception and stands for the picture in the menu's head.
        QTest::addColumn<QString>("entry");
        QTest::newRow("avatar") << "avatar";
        QTest::newRow("avatar picture") << "avatarPicture";
        QTest::newRow("nickname") << "nickname";
        QTest::newRow("password") << "password";
        QTest::newRow("settings") << "settings";
        QTest::newRow("terms") << "terms";
        QTest::newRow("privacy") << "privacy";
        QTest::newRow("logout") << "logout";
    }

    void entries()
    {
        QFETCH(QString, entry);
        auto ui = signedIn(QStringLiteral("ops"), QStringLiteral("o-pw"));
        QVERIFY(ui);
        QQuickItem* panel = openMenu(*ui);
        QVERIFY(panel);
        // Runs as the staff account for every row, which is why both avatar rows expect a toast
        // and not a picture chooser.
        ui->click(ui->item(entry == QLatin1String("avatarPicture") ? QStringLiteral("accountMenuAvatar")
                                                                   : QStringLiteral("accountMenu_") + entry));
        // Whatever the entry does, choosing it has to close the menu first.
        QTRY_VERIFY(!panel->parentItem()->isVisible());
        // The prefix covers both "avatar" and "avatarPicture". The last branch is left with
        // "terms" and "privacy", whose row names are also the expected legalKind values.
        if (entry.startsWith(QLatin1String("avatar")))  // a staff account is told where avatars change
            QCOMPARE(ui->app.toast(), QStringLiteral("员工账号请用合作商后台改头像"));
        else if (entry == QLatin1String("logout"))
            QTRY_VERIFY(!ui->app.loggedIn());
        else if (entry == QLatin1String("nickname"))
            QTRY_VERIFY(openPrompt(*ui, QStringLiteral("修改昵称")));
        else if (entry == QLatin1String("password"))
            QTRY_VERIFY(openPrompt(*ui, QStringLiteral("修改密码")));
        else if (entry == QLatin1String("settings"))
            QCOMPARE(ui->app.currentPage(), QStringLiteral("settings"));
        else
            QTRY_COMPARE(ui->window->property("legalKind").toString(), entry);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// must be complete before it.
QTEST_MAIN(TestAccountMenu)
#include "tst_account_menu.moc"
