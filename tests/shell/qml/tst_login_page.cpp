// The login page: the consent gate, the remembered login, the SMS mode, the register and reset
// overlays, and signing in from the page against kv-sim (the window title, a refused password).
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "core/saved_password.h"
#include "shell_window.h"
#include "sim_process.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>

using kvtest::ShellWindow;
using kvtest::SimProcess;

namespace {

// Drives the login page in a real window while a simulator process answers the network side. The
// simulator is started once for the class and reset before each test. Tests that sign in take a
// window from windowOnSim(), load it, fill the fields with type(), tick the consent box and press
// the button. They then compare three views of the outcome: the controller's state, what the
// window shows and the requests the simulator recorded. Tests of the remembered login, the SMS
// mode and the overlays need no server answer and use a plain ShellWindow.
const QString kConsentToast = QStringLiteral("请先同意用户协议与隐私政策");

// Sets the field's text property directly, so neither focus nor key events are involved. For a
// missing field the check records a failure and leaves this helper, not the calling test.
void type(const ShellWindow& ui, const QString& field, const QString& text)
{
    QQuickItem* it = ui.item(field);
    QVERIFY2(it, qPrintable(field));
    it->setProperty("text", text);
}

// Clicks the consent row's box.
void tickConsent(const ShellWindow& ui)
{
    // Clicks 8 pixels from the row's left end at half its height, to hit the box and not the text
    // with its links to the legal pages.
    QQuickItem* row = ui.item(QStringLiteral("agreeRow"));
    ui.clickAt(row, QPointF(8, row->height() / 2));
}

}  // namespace

// The simulator knows the staff account ops and the customer alice. Sign-ins here use ops, with
// "staff-pw" as the accepted password and "wrong" as the refused one.
class TestLoginPage : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 6}};

    // A window whose controller talks to the stand-in on its free ports.
    std::unique_ptr<ShellWindow> windowOnSim()
    {
        // The window is returned configured but not loaded: the API base is set first, so the QML
        // starts on a controller that already points at the simulator. The caller owns the window
        // and must call load().
        auto ui = std::make_unique<ShellWindow>();
        ui->app.setAdvancedOpen(true);
        ui->app.setApiBase(sim.adminBase());
        return ui;
    }

private slots:
    void initTestCase()
    {
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        // The ports used by windowOnSim() and the update test come from this process, so a failed
        // start ends the run here, with the simulator's own error text.
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }
    void init()
    {
        QFile::remove(settingsFilePath());
        // Tests compare exact request counts, such as 1 after a sign-in and 2 in
        // busyDisablesOnlyTheButton(), so the log has to begin empty each time.
        sim.reset();
    }

    void consentGate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("Enter in the password field") << "password";
        QTest::newRow("Enter in the account field") << "account";
    }

    void consentGate()
    {
        QFETCH(QString, how);
        auto ui = windowOnSim();
        QVERIFY(ui->load());
        QVERIFY(ui->waitItem(QStringLiteral("loginCard")));
        type(*ui, QStringLiteral("accountField"), QStringLiteral("ops"));
        type(*ui, QStringLiteral("passwordField"), QStringLiteral("staff-pw"));
        // Shows that text set through the property reaches the controller, which the sign-in tests
        // rely on.
        QCOMPARE(ui->app.username(), QStringLiteral("ops"));
        // Created after the fields are filled, so that just the toast caused by the attempt is
        // counted.
        QSignalSpy toasts(&ui->app, &AppController::toastChanged);
        if (how == QLatin1String("button")) {
            ui->click(ui->item(QStringLiteral("loginButton")));
        } else {
            // Key events sent to the window go to the item with active focus, so the field must
            // have it before Return is pressed.
            ui->item(how == QLatin1String("password") ? QStringLiteral("passwordField")
                                                      : QStringLiteral("accountField"))
                ->forceActiveFocus();
            QTest::keyClick(ui->window, Qt::Key_Return);
        }
        QTRY_COMPARE(toasts.count(), 1);
        QCOMPARE(ui->app.toast(), kConsentToast);
        QVERIFY(!ui->app.busy());
        // The refusal happens on the client: the credentials are valid, yet no login request may
        // reach the simulator.
        QVERIFY(sim.requests(QStringLiteral("admin/login")).isEmpty());
    }

    void signsInAndTitlesTheWindow()
    {
        auto ui = windowOnSim();
        QVERIFY(ui->load());
        QVERIFY(ui->waitItem(QStringLiteral("loginCard")));
        type(*ui, QStringLiteral("accountField"), QStringLiteral("ops"));
        type(*ui, QStringLiteral("passwordField"), QStringLiteral("staff-pw"));
        tickConsent(*ui);
        // Confirms that the click landed on the box. Otherwise a missed click would show up later
        // as an unexplained login timeout.
        QVERIFY(ui->item(QStringLiteral("agreeRow"))->property("checked").toBool());
        ui->click(ui->item(QStringLiteral("loginButton")));
        QTRY_VERIFY_WITH_TIMEOUT(ui->app.loggedIn(), 10000);
        QCOMPARE(ui->window->title(), QStringLiteral("Vantorin · ops"));
        QCOMPARE(sim.requests(QStringLiteral("admin/login")).size(), 1);
        // The shell replaces the login page.
        QVERIFY(ui->waitItem(QStringLiteral("topBar")));
        QVERIFY(ui->waitItem(QStringLiteral("sideRail")));
        // The old page may outlive the arrival of the new one for a moment, so its disappearance
        // is polled for.
        QTRY_VERIFY(!ui->item(QStringLiteral("loginCard")));

        // The rail follows the page; "购买" also stands for the commerce page.
        QVERIFY(ui->item(QStringLiteral("rail_home"))->property("active").toBool());
        ui->app.navigate(QStringLiteral("commerce"));
        QVERIFY(ui->item(QStringLiteral("rail_buy"))->property("active").toBool());
        QVERIFY(!ui->item(QStringLiteral("rail_home"))->property("active").toBool());
        ui->click(ui->item(QStringLiteral("rail_devices")));
        QCOMPARE(ui->app.currentPage(), QStringLiteral("devices"));
        QVERIFY(ui->item(QStringLiteral("rail_devices"))->property("active").toBool());
        QVERIFY(!ui->item(QStringLiteral("rail_buy"))->property("active").toBool());
    }

    // An update offer signals forceUpdateChanged too: the page shown stays, with what was typed.
    void updateOfferKeepsThePage()
    {
        // One manifest entry, posted as JSON to the simulator, which then has an update to offer
        // to the window made below.
        const QJsonObject entry{{"channel", "pc-win"}, {"track", "website"}, {"oem", "official"},
                                {"version", "0.2.0"},  {"url", "{package}"}, {"sha256", "{sha256}"}};
        const QString settings = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.userPort());
        QVERIFY(SimProcess::post(settings, QJsonDocument(QJsonObject{{"entries", QJsonArray{entry}}}).toJson(),
                                 "application/json")
                    .status
                == 200);
        // Set before the window exists, so its controller finds the address from the start. The
        // variable belongs to the whole process, which is why the last line of this test unsets it
        // for the tests after it.
        qputenv("KV_PC_MANIFEST_URL",
                QStringLiteral("http://127.0.0.1:%1/client-update/version.json").arg(sim.userPort()).toLocal8Bit());
        auto ui = windowOnSim();
        QVERIFY(ui->load());
        // The pointer is kept to tell "the same page" from "a new page that looks the same": a
        // rebuilt login page would be another item.
        QQuickItem* card = ui->waitItem(QStringLiteral("loginCard"));
        QVERIFY(card);
        type(*ui, QStringLiteral("accountField"), QStringLiteral("ops"));
        type(*ui, QStringLiteral("passwordField"), QStringLiteral("staff-pw"));
        // Nothing in this test asks for the first check, so the offer has to come by itself after
        // loading. The second one, after the login, is requested with checkForUpdate().
        QTRY_VERIFY_WITH_TIMEOUT(ui->app.updateAvailable(), 10000);
        QQuickItem* stack = ui->item(QStringLiteral("pageStack"));
        // If the offer had started a page swap, it would still be under way here. Waiting for the
        // stack to settle lets the comparison below see the final page.
        QTRY_VERIFY(!stack->property("busy").toBool());
        QCOMPARE(ui->item(QStringLiteral("loginCard")), card);
        QCOMPARE(ui->item(QStringLiteral("passwordField"))->property("text").toString(), QStringLiteral("staff-pw"));

        // The offer's notice is modal: closed, it lets the login go on.
        ui->app.dismissUpdateDialog();
        QTRY_VERIFY(!ui->app.updateAvailable());
        tickConsent(*ui);
        ui->click(ui->item(QStringLiteral("loginButton")));
        QQuickItem* topBar = ui->waitItem(QStringLiteral("topBar"), 10000);
        QVERIFY(topBar);
        // Dismissed once more before checking again, so the wait that follows is for the new offer
        // and not for one left standing.
        ui->app.dismissUpdateDialog();
        ui->app.checkForUpdate();
        QTRY_VERIFY_WITH_TIMEOUT(ui->app.updateAvailable(), 10000);
        QTRY_VERIFY(!stack->property("busy").toBool());
        // The same identity test as for the login card, now for the signed-in shell: a rebuilt
        // page would bring another topBar.
        QCOMPARE(ui->item(QStringLiteral("topBar")), topBar);
        qunsetenv("KV_PC_MANIFEST_URL");
    }

    void refusedPasswordIsShown()
    {
        auto ui = windowOnSim();
        QVERIFY(ui->load());
        QVERIFY(ui->waitItem(QStringLiteral("loginCard")));
        type(*ui, QStringLiteral("accountField"), QStringLiteral("ops"));
        type(*ui, QStringLiteral("passwordField"), QStringLiteral("wrong"));
        tickConsent(*ui);
        ui->click(ui->item(QStringLiteral("loginButton")));
        // Both halves matter: the request must be over and the progress text must have given way
        // to a result. The login is asynchronous, hence the long timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!ui->app.busy() && ui->app.statusText() != QStringLiteral("登录中…"), 10000);
        QVERIFY(!ui->app.loggedIn());
        QCOMPARE(ui->window->title(), QStringLiteral("Vantorin"));
        QQuickItem* status = ui->waitItem(QStringLiteral("statusLine"));
        QVERIFY(status);
        // Checked before the comparison below, which two empty strings would also pass.
        QVERIFY(!ui->app.statusText().isEmpty());
        QCOMPARE(status->property("text").toString(), ui->app.statusText());
        QCOMPARE(status->property("color").value<QColor>(), ui->theme.danger());
    }

    void busyDisablesOnlyTheButton()
    {
        auto ui = windowOnSim();
        QVERIFY(ui->load());
        QVERIFY(ui->waitItem(QStringLiteral("loginCard")));
        // Holds the answer back for 1500 ms, which leaves time to look at the busy state. It must
        // be in place before the button is clicked.
        sim.addFault({{QStringLiteral("route"), QStringLiteral("admin/login")}, {QStringLiteral("delayMs"), 1500}});
        type(*ui, QStringLiteral("accountField"), QStringLiteral("ops"));
        type(*ui, QStringLiteral("passwordField"), QStringLiteral("staff-pw"));
        tickConsent(*ui);
        ui->click(ui->item(QStringLiteral("loginButton")));
        // Checked without waiting: the click itself has to set busy, before any answer arrives.
        QVERIFY(ui->app.busy());
        QQuickItem* button = ui->item(QStringLiteral("loginButton"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("登录中…"));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->opacity(), 0.55);
        // Enter still signs in while busy: a second request goes out.
        ui->item(QStringLiteral("passwordField"))->forceActiveFocus();
        QTest::keyClick(ui->window, Qt::Key_Return);
        // The log counts both attempts, the click and the Return key, so 2 means that busy blocked
        // the button but not the field.
        QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("admin/login")).size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ui->app.loggedIn(), 10000);
    }

    void rememberedLoginFillsThePage()
    {
        // The settings hold the password in protected form, so the test has to write what the
        // application would read back. An empty result would leave nothing to restore, so the test
        // stops there.
        const QString protectedForm = protectSavedPassword(QStringLiteral("s3cret"));
        QVERIFY(!protectedForm.isEmpty());
        {
            // The inner scope destroys the QSettings object, which writes the values to the file
            // before the window below reads them.
            QSettings settings(settingsFilePath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("login/username"), QStringLiteral("alice"));
            settings.setValue(QStringLiteral("login/rememberPassword"), true);
            settings.setValue(QStringLiteral("login/password"), protectedForm);
        }
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        QCOMPARE(ui.item(QStringLiteral("accountField"))->property("text").toString(), QStringLiteral("alice"));
        QCOMPARE(ui.item(QStringLiteral("passwordField"))->property("text").toString(), QStringLiteral("s3cret"));
        // No consent value was stored above, yet the box comes up ticked along with the remembered
        // login.
        QVERIFY(ui.item(QStringLiteral("agreeRow"))->property("checked").toBool());

        // Turning remembering off empties the password field.
        ui.click(ui.item(QStringLiteral("rememberRow")));
        QVERIFY(!ui.app.rememberPassword());
        QCOMPARE(ui.item(QStringLiteral("passwordField"))->property("text").toString(), QString());
    }

    void smsMode()
    {
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        // One account field serves both modes. The same pointer is read before and after the
        // switch, and just its placeholder changes.
        QQuickItem* account = ui.item(QStringLiteral("accountField"));
        QCOMPARE(account->property("placeholderText").toString(), QStringLiteral("请输入手机号 / 账号"));
        // The code field exists in password mode too, but hidden, so the test has to ask for
        // visibility and not for presence.
        QVERIFY(!ui.item(QStringLiteral("codeField"))->isVisible());
        ui.click(ui.item(QStringLiteral("modeLink")));
        QTRY_VERIFY(ui.item(QStringLiteral("codeField"))->isVisible());
        QVERIFY(!ui.item(QStringLiteral("passwordField"))->isVisible());
        QCOMPARE(account->property("placeholderText").toString(), QStringLiteral("请输入已绑定手机号"));
        // The link names the mode it leads to, not the current one: in SMS mode it offers the
        // password login.
        QCOMPARE(ui.item(QStringLiteral("modeLink"))->property("text").toString(), QStringLiteral("密码登录"));
        // The button is enabled although no phone number has been typed yet.
        QVERIFY(ui.item(QStringLiteral("smsCodeButton"))->isEnabled());
        ui.click(ui.item(QStringLiteral("modeLink")));
        QTRY_VERIFY(ui.item(QStringLiteral("passwordField"))->isVisible());
    }

    void registerOverlay()
    {
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        // The open overlay is recorded in the authDialog property of the login card's parent:
        // "register", "forgot", or empty when none is open.
        QObject* page = ui.item(QStringLiteral("loginCard"))->parentItem();
        ui.click(ui.item(QStringLiteral("registerLink")));
        QCOMPARE(page->property("authDialog").toString(), QStringLiteral("register"));
        QQuickItem* submit = ui.waitItem(QStringLiteral("dialogSubmit"));
        QCOMPARE(submit->property("text").toString(), QStringLiteral("提交注册"));

        // Without consent, then with different passwords: a toast each, and the overlay stays.
        ui.click(submit);
        // The other fields are still empty at this point, so the toast also shows that consent is
        // tested ahead of them.
        QCOMPARE(ui.app.toast(), kConsentToast);
        ui.item(QStringLiteral("dialogAgree"))->setProperty("checked", true);
        type(ui, QStringLiteral("dialogPassword"), QStringLiteral("abc123"));
        // Differs from the password in its last character only, so with consent given the mismatch
        // is what stops the submit.
        type(ui, QStringLiteral("dialogConfirm"), QStringLiteral("abc124"));
        ui.click(submit);
        QCOMPARE(ui.app.toast(), QStringLiteral("两次密码不一致"));
        QCOMPARE(page->property("authDialog").toString(), QStringLiteral("register"));

        // Toasts close the overlay only when they report success.
        ui.app.showToast(QStringLiteral("验证码已发送"));
        QCOMPARE(page->property("authDialog").toString(), QStringLiteral("register"));
        // showToast() is handed nothing but text, so the overlay has to tell success by the
        // wording. Rewording this message can leave the overlay open after a registration.
        ui.app.showToast(QStringLiteral("注册成功，请登录"));
        QCOMPARE(page->property("authDialog").toString(), QString());
    }

    void resetOverlayAndDismissal()
    {
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        QObject* page = ui.item(QStringLiteral("loginCard"))->parentItem();
        ui.click(ui.item(QStringLiteral("forgotLink")));
        // The name is used twice: here it is the dialog item's object name, below it is the page
        // property that says which overlay is open.
        QQuickItem* dialog = ui.waitItem(QStringLiteral("authDialog"));
        QVERIFY(dialog);
        QCOMPARE(ui.item(QStringLiteral("dialogSubmit"))->property("text").toString(), QStringLiteral("重置密码"));
        for (const char* name : {"dialogPhone", "dialogCode", "dialogPassword"})
            QVERIFY2(ui.item(QLatin1String(name))->isVisible(), name);
        // Register and reset share one dialog. Its confirm field and consent box remain as items
        // in reset mode but must be hidden.
        QVERIFY(!ui.item(QStringLiteral("dialogConfirm"))->isVisible());
        QVERIFY(!ui.item(QStringLiteral("dialogAgree"))->isVisible());
        QCOMPARE(ui.item(QStringLiteral("dialogPassword"))->property("placeholderText").toString(),
                 QStringLiteral("新密码"));

        // A click inside the dialog keeps it; one on the dim area closes it.
        QTest::mouseClick(ui.window, Qt::LeftButton, Qt::NoModifier,
                          dialog->mapToScene(QPointF(dialog->width() - 6, 6)).toPoint());
        QCOMPARE(page->property("authDialog").toString(), QStringLiteral("forgot"));
        // Ten pixels in from the top right corner of the window, which is (1270, 10) at a width of
        // 1280. The earlier click was 6 pixels inside the dialog's own top right corner, converted
        // to scene coordinates.
        QTest::mouseClick(ui.window, Qt::LeftButton, Qt::NoModifier, QPoint(ui.window->width() - 10, 10));
        QCOMPARE(page->property("authDialog").toString(), QString());
    }
};

QTEST_MAIN(TestLoginPage)
#include "tst_login_page.moc"
