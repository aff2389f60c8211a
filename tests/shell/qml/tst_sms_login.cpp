// Text-message codes, SMS login, registration and password reset against kv-sim on the fixed ports
// the built-in bases point at: the field checks, the captcha-id step, the staff side's "未绑定" and
// the retry at the user backend, the credential forms, the role of each issuing base, and the three
// flows through the login page.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "shell_window.h"
#include "sim_process.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>

using kvtest::ShellWindow;
using kvtest::SimProcess;

namespace {

// The first number has a staff account, the second a customer account and the third none at the
// start. That decides which backend can issue a login code for it.
const QString kStaffTel = QStringLiteral("13900000001");
const QString kCustomerTel = QStringLiteral("13800000001");
const QString kNewTel = QStringLiteral("13700000001");

// A recorded form is an array of [name, value] pairs. The first pair with the name wins, and a
// missing field gives an empty string, just like a field sent empty.
QString formValue(const QJsonObject& request, const QString& key)
{
    for (const QJsonValue& pair : request.value(QStringLiteral("form")).toArray()) {
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    }
    return {};
}

// One matching header is enough. The prefix is compared case-sensitively, so this relies on the
// recorded header names being in lower case.
bool hasClientHeaders(const QJsonObject& request)
{
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.key().startsWith(QLatin1String("x-kv-")))
            return true;
    }
    return false;
}

// Sets the text property directly, without key events. A missing field fails the test, but
// QVERIFY2 returns only from this helper, so the caller still runs on.
void type(const ShellWindow& ui, const char* field, const QString& text)
{
    QQuickItem* it = ui.item(QLatin1String(field));
    QVERIFY2(it, field);
    it->setProperty("text", text);
}

}  // namespace

class TestSmsLogin : public QObject {
    Q_OBJECT

    SimProcess sim{
        {.staff = {{kStaffTel, QStringLiteral("staff-pw")}},
         .customers = {{kCustomerTel, QStringLiteral("cust-pw")}, {QStringLiteral("alice"), QStringLiteral("a-pw")}},
         .devices = 4,
         .fixedPorts = true}};

    // Takes the first entry for the number, which is the latest code only as long as kv-sim lists
    // the newest first. With no code for the number the object is empty, and its "code" reads as
    // an empty string.
    QJsonObject lastCode(const QString& tel)
    {
        for (const QJsonValue& entry : sim.inspect(QStringLiteral("sms"))) {
            if (entry.toObject().value(QStringLiteral("tel")).toString() == tel)
                return entry.toObject();
        }
        return {};
    }

    // Changes how the simulator answers, so it has to be called before the request it should
    // affect. A reply without a numeric "code" counts as -1 and therefore as a failure.
    bool smsSettings(const QJsonObject& settings)
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/sms").arg(sim.adminPort());
        return SimProcess::post(url, QJsonDocument(settings).toJson(), "application/json").json.value("code").toInt(-1)
            == 0;
    }

    // Asks for a code and waits for the last reply of the request.
    static bool requestCode(AppController& app, const QString& tel, const QString& kind)
    {
        app.requestSmsCode(tel, kind);
        // Relies on requestSmsCode switching busy on before it returns; otherwise the condition
        // would hold at once. True means only that the request has ended, so callers look at the
        // toast to learn how.
        return QTest::qWaitFor([&] { return !app.busy(); }, 10000);
    }

    // For the calls that follow a code request, under the same rule: true means ended, not
    // succeeded. The callers then check the toast, statusText or loggedIn.
    static bool waitIdle(AppController& app)
    {
        return QTest::qWaitFor([&] { return !app.busy(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    // Later checks count the recorded requests or take the first one, so the log must be empty at
    // the start of each row. captchaId, for example, expects exactly one auth/code request in both
    // of its rows.
    void init()
    {
        QFile::remove(settingsFilePath());
        QVERIFY(sim.reset());
    }

    // Checks made before anything is sent: what is shown, and that no request left.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("status");

        // The number is 12 characters with its blanks and 10 without them. Its refusal shows that
        // the length is measured after trimming.
        QTest::newRow("code, 10 characters") << "code"
                                             << " 1380000000 "
                                             << ""
                                             << ""
                                             << "请输入正确手机号"
                                             << "";
        // The SMS login reports through statusText and leaves the toast empty; the code request,
        // registration and reset do the opposite. Each row therefore fills one of the two columns.
        QTest::newRow("login, 10 characters") << "login"
                                              << "1380000000"
                                              << ""
                                              << "123456"
                                              << ""
                                              << "填写手机号和验证码";
        // Two blanks as the code count as no code, so the code is trimmed before it is tested too.
        QTest::newRow("login, no code") << "login" << kCustomerTel << ""
                                        << "  "
                                        << ""
                                        << "填写手机号和验证码";
        // Number and code pass the field checks here, so the row reaches the next one: a
        // credential must be held from an earlier code request. The register and reset rows of the
        // same name do this for their flows.
        QTest::newRow("login, no credential yet") << "login" << kCustomerTel << ""
                                                  << "123456"
                                                  << ""
                                                  << "请先获取验证码";
        QTest::newRow("register, no password") << "register" << kNewTel << ""
                                               << "123456"
                                               << "请填写手机号、密码和验证码"
                                               << "";
        QTest::newRow("register, 10 characters") << "register"
                                                 << "1370000000"
                                                 << "pw"
                                                 << "123456"
                                                 << "请填写手机号、密码和验证码"
                                                 << "";
        QTest::newRow("register, no credential yet") << "register" << kNewTel << "pw"
                                                     << "123456"
                                                     << "请先获取验证码"
                                                     << "";
        QTest::newRow("reset, no code") << "reset" << kCustomerTel << "pw"
                                        << ""
                                        << "请填写手机号、新密码和验证码"
                                        << "";
        QTest::newRow("reset, no credential yet") << "reset" << kCustomerTel << "pw"
                                                  << "123456"
                                                  << "请先获取验证码"
                                                  << "";
    }

    void fieldChecks()
    {
        QFETCH(QString, flow);
        QFETCH(QString, tel);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, toast);
        QFETCH(QString, status);
        // A new controller for each row holds no credential, which the "no credential yet" rows
        // depend on.
        AppController app;
        if (flow == QLatin1String("code"))
            app.requestSmsCode(tel, QStringLiteral("login"));
        else if (flow == QLatin1String("login"))
            app.loginWithSms(tel, code);
        else if (flow == QLatin1String("register"))
            app.registerAccount(tel, password, code);
        else
            app.resetPassword(tel, password, code);
        // Both texts are compared in each row, so a message that appears in the wrong place fails
        // as well as a wrong message.
        QCOMPARE(app.toast(), toast);
        QCOMPARE(app.statusText(), status);
        QVERIFY(!app.busy());
        // One turn of the event loop lets work that was only queued run, so a request started late
        // would still show up in the log.
        QTest::qWait(0);
        QVERIFY(sim.requests().isEmpty());
    }

    // Eleven characters of any kind pass; the shell leaves the digits to the backend.
    void anyElevenCharactersAreSent()
    {
        AppController app;
        // The text is 13 characters with its blanks and 11 after trimming, so it passes the length
        // check and is sent in its trimmed form.
        QVERIFY(requestCode(app, QStringLiteral(" abcdefghijk "), QStringLiteral("forget")));
        const QJsonArray sent = sim.requests(QStringLiteral("mobile/getPhoneCode"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(formValue(sent.first().toObject(), QStringLiteral("tel")), QStringLiteral("abcdefghijk"));
        // This refusal is the backend's answer, and the single request counted above shows that it
        // does not lead to another try.
        QCOMPARE(app.toast(), QStringLiteral("该手机号未注册"));
    }

    // The captcha id comes from a bare GET; its failure leaves "fixed" and the code is still requested.
    void captchaId_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answered") << false;
        QTest::newRow("failing") << true;
    }

    void captchaId()
    {
        QFETCH(bool, fails);
        // The fault is used up by one request, which is all the captcha step makes in this row.
        if (fails)
            QVERIFY(sim.addFault({{"route", "auth/code"}, {"status", 500}, {"times", 1}}));
        AppController app;
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("forget")));
        QCOMPARE(app.toast(), QStringLiteral("验证码已发送"));
        const QJsonArray captcha = sim.requests(QStringLiteral("auth/code"));
        QCOMPARE(captcha.size(), 1);
        QCOMPARE(captcha.first().toObject().value("method").toString(), QStringLiteral("GET"));
        QVERIFY2(!hasClientHeaders(captcha.first().toObject()),
                 qPrintable(QJsonDocument(captcha.first().toObject()).toJson()));
        const QJsonObject sent = sim.requests(QStringLiteral("mobile/getPhoneCode")).first().toObject();
        QVERIFY(hasClientHeaders(sent));
        // The code field is the same whether the captcha GET was answered or failed; of the fields
        // checked here only uuid differs between the rows.
        QCOMPARE(formValue(sent, QStringLiteral("code")), QStringLiteral("7351"));
        QCOMPARE(formValue(sent, QStringLiteral("type")), QStringLiteral("forget"));
        const QString uuid = formValue(sent, QStringLiteral("uuid"));
        QVERIFY(!uuid.isEmpty());
        // One comparison covers both rows: with fails true the uuid must be "fixed", with fails
        // false it must be something else.
        QCOMPARE(uuid == QLatin1String("fixed"), fails);
    }

    // A customer's login code: the staff side says "未绑定", both steps are repeated at the user
    // backend, and busy stays on from the first request to the last reply.
    void loginCodeFallsBackToTheUserBackend()
    {
        AppController app;
        QSignalSpy busy(&app, &AppController::busyChanged);
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("login")));
        // Two changes are one switch on and one switch off. If busy dropped between the refusal by
        // the staff side and the retry, there would be four, and requestCode would return before
        // the second half had run.
        QCOMPARE(busy.size(), 2);
        QCOMPARE(app.toast(), QStringLiteral("验证码已发送"));
        QStringList steps;
        // Each request becomes "route@backend", such as "auth/code@admin". Comparing the whole
        // list checks the order and also that nothing else was sent.
        for (const QJsonValue& r : sim.requests())
            steps << r.toObject().value("route").toString() + u'@' + r.toObject().value("backend").toString();
        QCOMPARE(steps,
                 QStringList(
                     {"auth/code@admin", "mobile/getPhoneCode@admin", "auth/code@user", "mobile/getPhoneCode@user"}));
        // The simulator's record confirms that the code came from the retry and not from the staff
        // side.
        QCOMPARE(lastCode(kCustomerTel).value("backend").toString(), QStringLiteral("user"));
    }

    // Registration asks the user backend for its code, also when the type is left empty, and
    // registers there.
    void registrationCodeAtTheUserBase_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("tel");
        QTest::newRow("register") << "register"
                                  << "13700000021";
        QTest::newRow("empty type") << ""
                                    << "13700000022";
    }

    void registrationCodeAtTheUserBase()
    {
        QFETCH(QString, type);
        QFETCH(QString, tel);
        AppController app;
        QVERIFY(requestCode(app, tel, type));
        QCOMPARE(app.toast(), QStringLiteral("验证码已发送"));
        QCOMPARE(lastCode(tel).value("type").toString(), QStringLiteral("register"));
        app.registerAccount(tel, QStringLiteral("new-pw"), lastCode(tel).value("code").toString());
        QVERIFY(waitIdle(app));
        // The steps of the flow; a registration answered with a token goes on to the session's loads.
        QStringList steps;
        for (const QJsonValue& r : sim.requests()) {
            const QString route = r.toObject().value("route").toString();
            if (route == QLatin1String("auth/code") || route == QLatin1String("mobile/getPhoneCode")
                || route == QLatin1String("user/register"))
                steps << route + u'@' + r.toObject().value("backend").toString();
        }
        QCOMPARE(steps, QStringList({"auth/code@user", "mobile/getPhoneCode@user", "user/register@user"}));
    }

    void codeRequestFailures_data()
    {
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with a message") << false << "短信通道繁忙";
        QTest::newRow("no backend") << true << "验证码发送失败";
    }

    // A failing code request shows its message and keeps the credential from before.
    void codeRequestFailures()
    {
        QFETCH(bool, unreachable);
        QFETCH(QString, toast);
        AppController app;
        // This first request succeeds and supplies the credential. Its code is kept in a local
        // variable, because the reset at the end has to use the pair from before the failure.
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("forget")));
        const QString code = lastCode(kCustomerTel).value("code").toString();
        if (unreachable) {
            // Listening and closing again yields a local port where nothing answers, so the
            // connection is refused quickly instead of running into a timeout.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            // The custom base is used together with advancedOpen, as in customBaseHasNoFallback.
            app.setAdvancedOpen(true);
            app.setApiBase(QStringLiteral("http://127.0.0.1:%1/backend").arg(port));
        } else {
            // Only the second step is made to fail; the captcha request before it is still
            // answered. The toast has to be the message from the reply, whereas the unreachable
            // row has no reply and shows the shell's own text.
            QVERIFY(sim.addFault({{"route", "mobile/getPhoneCode"}, {"code", 1500}, {"msg", toast}, {"times", 1}}));
        }
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("forget")));
        QCOMPARE(app.toast(), toast);
        // In the unreachable row the base still points at the closed port, so it must be set back
        // before the reset can reach a backend.
        app.setApiBase(SimProcess::fixedUserBase());
        // Succeeds only if the controller still holds the credential that belongs to the first
        // code. Had the failed request cleared it, the toast would be "请先获取验证码".
        app.resetPassword(kCustomerTel, QStringLiteral("cust-pw"), code);
        QVERIFY(waitIdle(app));
        QCOMPARE(app.toast(), QStringLiteral("密码已重置，请登录"));
    }

    // The credential as a string, as {tel_uuid}, as a number, or missing; the later request carries it.
    void credentialForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("string") << "string";
        QTest::newRow("object") << "object";
        QTest::newRow("number") << "number";
        QTest::newRow("none") << "none";
    }

    void credentialForms()
    {
        QFETCH(QString, form);
        // The form has to be chosen before the code is requested, because the credential arrives
        // in the reply to that request.
        QVERIFY(smsSettings({{"credentialForm", form}}));
        AppController app;
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("login")));
        const QJsonObject issued = lastCode(kCustomerTel);
        app.loginWithSms(kCustomerTel, issued.value("code").toString());
        // Without a credential the two messages come from different calls: the toast from the code
        // request and the statusText from the login, which is refused at once. No login follows,
        // so the row ends here.
        if (form == QLatin1String("none")) {
            QCOMPARE(app.toast(), QStringLiteral("未拿到短信凭证"));
            QCOMPARE(app.statusText(), QStringLiteral("请先获取验证码"));
            return;
        }
        QCOMPARE(app.toast(), QStringLiteral("验证码已发送"));
        QTRY_VERIFY_WITH_TIMEOUT(app.loggedIn(), 10000);
        const QJsonObject login = sim.requests(QStringLiteral("api/smslogin")).first().toObject();
        // The expected value is the simulator's own record, so whichever form the credential
        // arrived in, the login must carry it as the same text.
        QCOMPARE(formValue(login, QStringLiteral("tel_uuid")), issued.value("tel_uuid").toString());
        QCOMPARE(formValue(login, QStringLiteral("tel_code")), issued.value("code").toString());
    }

    // The role follows the backend that issued the code.
    void roleOfTheIssuingBase_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("base");
        // Neither row sets a base. The staff number gets its code at the first try, the customer
        // number only after the retry at the user backend, and the expected base follows from
        // that.
        QTest::newRow("admin base") << kStaffTel << "staff" << SimProcess::fixedAdminBase();
        QTest::newRow("user base") << kCustomerTel << "user" << SimProcess::fixedUserBase();
    }

    void roleOfTheIssuingBase()
    {
        QFETCH(QString, tel);
        QFETCH(QString, role);
        QFETCH(QString, base);
        AppController app;
        QVERIFY(requestCode(app, tel, QStringLiteral("login")));
        // The blanks around the code must be trimmed before sending, or the backend would not
        // recognise it.
        app.loginWithSms(tel, QStringLiteral(" ") + lastCode(tel).value("code").toString() + QStringLiteral(" "));
        // Checked before the login is awaited: the user name is set by the call itself, not by the
        // reply.
        QCOMPARE(app.username(), tel);
        QTRY_VERIFY_WITH_TIMEOUT(app.loggedIn(), 10000);
        QCOMPARE(app.role(), role);
        // After the login the controller's base is the one that issued the code, even though it
        // was never set here.
        QCOMPARE(app.apiBase(), base);
    }

    void wrongCodeIsRefused()
    {
        AppController app;
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("login")));
        // Unlike the rows of fieldChecks, this call has a full number, a code and a credential, so
        // it is sent and the refusal comes from the backend. It relies on the simulator not having
        // issued 000000.
        app.loginWithSms(kCustomerTel, QStringLiteral("000000"));
        QVERIFY(waitIdle(app));
        QVERIFY(!app.loggedIn());
        QCOMPARE(app.statusText(), QStringLiteral("验证码错误或已失效"));
    }

    // Code 1200 on a registration is an ordinary failure.
    void registrationCode1200()
    {
        AppController app;
        QVERIFY(requestCode(app, kNewTel, QStringLiteral("register")));
        // Added after the code request and limited to user/register, so the number and code are
        // valid and the 1200 is the only reason for the failure.
        QVERIFY(sim.addFault({{"route", "user/register"}, {"code", 1200}, {"msg", "请升级客户端"}, {"times", 1}}));
        app.registerAccount(kNewTel, QStringLiteral("new-pw"), lastCode(kNewTel).value("code").toString());
        QVERIFY(waitIdle(app));
        QCOMPARE(app.toast(), QStringLiteral("请升级客户端"));
        QVERIFY(!app.loggedIn());
        QVERIFY(!app.forceUpdate());
    }

    // With a custom base and advancedOpen the code request stays at that base: no second try.
    void customBaseHasNoFallback()
    {
        // A second simulator without fixedPorts, so it can run beside the shared one. The number
        // is a customer there, which gives the same refusal that leads to a retry in
        // loginCodeFallsBackToTheUserBackend.
        SimProcess own({.customers = {{kCustomerTel, QStringLiteral("cust-pw")}}});
        QVERIFY2(own.start(), qPrintable(own.errorString()));
        AppController app;
        app.setAdvancedOpen(true);
        app.setApiBase(own.adminBase());
        QVERIFY(requestCode(app, kCustomerTel, QStringLiteral("login")));
        // The refusal itself reaches the user here, whereas with the built-in bases it only
        // triggers the second try.
        QCOMPARE(app.toast(), QStringLiteral("该手机号未绑定员工账号"));
        // One request for each step shows that neither was repeated at this base.
        QCOMPARE(own.requests(QStringLiteral("mobile/getPhoneCode")).size(), 1);
        QCOMPARE(own.requests(QStringLiteral("auth/code")).size(), 1);
    }

    // Through the login page: the code button, the code from kv-sim and the login button.
    void smsLoginOnThePage_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("role");
        QTest::newRow("customer") << kCustomerTel << "user";
        QTest::newRow("staff") << kStaffTel << "staff";
    }

    void smsLoginOnThePage()
    {
        QFETCH(QString, tel);
        QFETCH(QString, role);
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        // The code field is not there until this link has switched the card to the SMS login,
        // hence the wait that follows.
        ui.click(ui.item(QStringLiteral("modeLink")));
        QVERIFY(ui.waitItem(QStringLiteral("codeField")));
        type(ui, "accountField", tel);
        ui.click(ui.item(QStringLiteral("smsCodeButton")));
        // The code can be read from the simulator only after this toast. For the customer row it
        // comes after the retry, so the wait covers both tries.
        QTRY_COMPARE_WITH_TIMEOUT(ui.app.toast(), QStringLiteral("验证码已发送"), 10000);
        type(ui, "codeField", lastCode(tel).value("code").toString());
        // Ticked through its property instead of a click, so the test does not depend on which
        // part of the row reacts to the mouse.
        ui.item(QStringLiteral("agreeRow"))->setProperty("checked", true);
        ui.click(ui.item(QStringLiteral("loginButton")));
        QTRY_VERIFY_WITH_TIMEOUT(ui.app.loggedIn(), 10000);
        QCOMPARE(ui.app.role(), role);
        QCOMPARE(ui.app.username(), tel);
    }

    void registrationOnThePage_data()
    {
        QTest::addColumn<bool>("withToken");
        QTest::newRow("answered with a token") << true;
        QTest::newRow("answered without") << false;
    }

    void registrationOnThePage()
    {
        QFETCH(bool, withToken);
        // Each row has a number of its own that is not among the simulator's accounts, so neither
        // can fail because the other has already registered it.
        const QString tel = withToken ? QStringLiteral("13700000011") : QStringLiteral("13700000012");
        // Decides whether the registration reply carries a token, so it is set before the window
        // sends anything.
        QVERIFY(smsSettings({{"registerToken", withToken}}));
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        ui.click(ui.item(QStringLiteral("registerLink")));
        QVERIFY(ui.waitItem(QStringLiteral("dialogCodeButton")));
        type(ui, "dialogPhone", tel);
        ui.click(ui.item(QStringLiteral("dialogCodeButton")));
        QTRY_COMPARE_WITH_TIMEOUT(ui.app.toast(), QStringLiteral("验证码已发送"), 10000);
        // The simulator's record shows which kind the dialog asked for; a code of another kind
        // would look the same on the page.
        QCOMPARE(lastCode(tel).value("type").toString(), QStringLiteral("register"));
        type(ui, "dialogCode", lastCode(tel).value("code").toString());
        type(ui, "dialogPassword", QStringLiteral("new-pw"));
        type(ui, "dialogConfirm", QStringLiteral("new-pw"));
        ui.item(QStringLiteral("dialogAgree"))->setProperty("checked", true);
        ui.click(ui.item(QStringLiteral("dialogSubmit")));
        // With a token the registration is also the login, at the user base and with the user
        // role. Without one the user stays signed out and the page fills in the number for the
        // login that has to follow.
        if (withToken) {
            QTRY_VERIFY_WITH_TIMEOUT(ui.app.loggedIn(), 10000);
            QCOMPARE(ui.app.toast(), QStringLiteral("注册成功"));
            QCOMPARE(ui.app.role(), QStringLiteral("user"));
            QCOMPARE(ui.app.apiBase(), SimProcess::fixedUserBase());
        } else {
            // loggedIn stays false in this row and cannot be waited for, so the toast marks the
            // end of the request.
            QTRY_COMPARE_WITH_TIMEOUT(ui.app.toast(), QStringLiteral("注册成功，请登录"), 10000);
            QVERIFY(!ui.app.loggedIn());
            QCOMPARE(ui.item(QStringLiteral("accountField"))->property("text").toString(), tel);
        }
        const QJsonObject sent = sim.requests(QStringLiteral("user/register")).first().toObject();
        QCOMPARE(formValue(sent, QStringLiteral("username")), tel);
        QCOMPARE(formValue(sent, QStringLiteral("register_orgin")), QStringLiteral("1"));
        // The form carries the digest of the password and not the text that was typed.
        QCOMPARE(formValue(sent, QStringLiteral("password")), SimProcess::secretDigest(QStringLiteral("new-pw")));
    }

    // A reset through its overlay, then a password login with the new password.
    void resetThenPasswordLogin()
    {
        const QString tel = QStringLiteral("13600000001");
        {
            // Creates the account with the old password through a controller of its own, which is
            // gone before the window is built.
            AppController app;
            QVERIFY(requestCode(app, tel, QStringLiteral("register")));
            app.registerAccount(tel, QStringLiteral("old-pw"), lastCode(tel).value("code").toString());
            QVERIFY(waitIdle(app));
        }
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        ui.click(ui.item(QStringLiteral("forgotLink")));
        QVERIFY(ui.waitItem(QStringLiteral("dialogCodeButton")));
        type(ui, "dialogPhone", tel);
        ui.click(ui.item(QStringLiteral("dialogCodeButton")));
        QTRY_COMPARE_WITH_TIMEOUT(ui.app.toast(), QStringLiteral("验证码已发送"), 10000);
        // The overlay uses the same object names as the registration dialog, but this flow is
        // submitted without dialogConfirm or dialogAgree being touched.
        type(ui, "dialogCode", lastCode(tel).value("code").toString());
        type(ui, "dialogPassword", QStringLiteral("fresh-pw"));
        ui.click(ui.item(QStringLiteral("dialogSubmit")));
        // The text differs from the toast of the code request, so the wait cannot end on the
        // earlier message.
        QTRY_COMPARE_WITH_TIMEOUT(ui.app.toast(), QStringLiteral("密码已重置，请登录"), 10000);
        QObject* page = ui.item(QStringLiteral("loginCard"))->parentItem();
        // A successful reset leaves the overlay open; the page does not go back to the login card
        // by itself.
        QCOMPARE(page->property("authDialog").toString(), QStringLiteral("forgot"));

        // The login is made on the app directly, since the overlay is still on the page. The
        // account was created with "old-pw", so success with "fresh-pw" proves that the reset took
        // effect.
        ui.app.setUsername(tel);
        ui.app.login(QStringLiteral("fresh-pw"));
        QTRY_VERIFY_WITH_TIMEOUT(ui.app.loggedIn(), 10000);
        QCOMPARE(ui.app.role(), QStringLiteral("user"));
    }
};

QTEST_MAIN(TestSmsLogin)
#include "tst_sms_login.moc"
