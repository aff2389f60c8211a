// Profile and account settings against kv-sim over real sockets: the profile after login and its
// reload before the avatar address expires, the purchase capability, nickname, password and avatar
// changes, staff refusals, the demo session's local answers, and a profile that outlives its session.
#include "app/AppController.h"
#include "app/profile_refresh.h"
#include "file_dialog_answer.h"
#include "recorded_request.h"
#include "signed_in_controller.h"
#include "sim_process.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kvtest::SimProcess;

namespace {

const QString kCustomer = QStringLiteral("13812345678");
const QString kCustomerPass = QStringLiteral("cust-pw1");
const QString kNext = QStringLiteral("13900001111");
const QString kNextPass = QStringLiteral("next-pw1");
const QString kStaff = QStringLiteral("ops");
const QString kStaffPass = QStringLiteral("staff-pw");

// The avatar address comes with the profile reply, so a non-empty one shows that the load after
// login is complete. Staff sessions load no profile and cannot be waited for with this.
bool profileLoaded(const AppController& app)
{
    return app.loggedIn() && !app.busy() && !app.avatarSource().isEmpty();
}

}  // namespace

class TestProfile : public QObject {
    Q_OBJECT

    SimProcess sim{
        {.staff = {{kStaff, kStaffPass}}, .customers = {{kCustomer, kCustomerPass}, {kNext, kNextPass}}, .devices = 2}};
    QTemporaryDir files;

    // Callers check the result with QVERIFY(app) before they use it. The password is a parameter
    // so that passwordChanged() can sign in with the new one.
    std::unique_ptr<AppController> customer(const QString& pass = kCustomerPass)
    {
        return kvtest::signedInController(sim, kCustomer, pass, profileLoaded);
    }

    // The form is posted as written, so values must need no escaping; the account is all digits. A
    // case calls this before customer() when the setting has to be in the first profile.
    bool simProfile(const QByteArray& form)
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/profile").arg(sim.adminPort());
        return SimProcess::post(url, form).json.value(QStringLiteral("code")).toInt() == 0;
    }

    // Fills the file with the byte 0x01 so that the upload cases can compare what the backend
    // serves later. The result is empty if the file cannot be opened or is written short. The
    // QFile closes on return, so the content is complete before the path is used.
    QString writeFile(const QString& name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(size, '\x01')) != size)
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(files.isValid());
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void init()
    {
        QVERIFY(sim.reset());
        // Undoes what cases set for themselves, such as canBuyDevice=0 or an avatarTtl of 1 or 62.
        QVERIFY(simProfile("account=" + kCustomer.toUtf8() + "&canBuyDevice=1&avatarTtl=3600"));
    }

    // The expected values fit a reload 60 s before exp, kept between 5 s and one hour, with -1
    // when there is no usable exp. For 1800 s ahead that is 1800 - 60 = 1740 s, or 1,740,000 ms.
    void refreshInterval_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<qint64>("interval");
        const qint64 now = 1'800'000'000;
        const auto at = [](qint64 exp) { return QStringLiteral("/backend/user/avatar?u=a&exp=%1&sig=f").arg(exp); };
        QTest::newRow("30 minutes ahead") << at(now + 1800) << qint64(29 * 60 * 1000);
        // 30 - 60 is negative, so the lower bound of 5000 ms applies.
        QTest::newRow("30 seconds ahead") << at(now + 30) << qint64(5000);
        // 172800 - 60 = 172740 s is far above one hour, so the upper bound applies.
        QTest::newRow("two days ahead") << at(now + 2 * 86400) << qint64(3600000);
        QTest::newRow("no exp") << QStringLiteral("https://cdn.example/a.png?v=2") << qint64(-1);
        QTest::newRow("no query") << QStringLiteral("https://cdn.example/a.png") << qint64(-1);
        QTest::newRow("unreadable exp") << QStringLiteral("/a.png?exp=soon") << qint64(-1);
        QTest::newRow("past") << at(now - 1) << qint64(-1);
        // An exp equal to now already counts as expired; it has to lie strictly ahead.
        QTest::newRow("now") << at(now) << qint64(-1);
        // The largest qint64: turning the remaining seconds into milliseconds before applying the
        // upper bound would overflow.
        QTest::newRow("largest exp") << QStringLiteral("/a.png?exp=9223372036854775807") << qint64(3600000);
    }

    void refreshInterval()
    {
        QFETCH(QString, url);
        QFETCH(qint64, interval);
        // The second argument is the same moment as now in refreshInterval_data(); the two must
        // change together.
        QCOMPARE(profileRefreshInterval(url, 1'800'000'000), interval);
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nickname") << QStringLiteral(" 小王 ") << QStringLiteral("13812345678")
                                  << QStringLiteral("小王");
        // An 11-character mobile keeps its first three and last four characters around four
        // asterisks. The 10-character one below is not masked, and the account name is shown
        // instead.
        QTest::newRow("blank nickname, 11-character mobile")
            << QStringLiteral("   ") << QStringLiteral("13812345678") << QStringLiteral("138****5678");
        QTest::newRow("blank nickname, 10-character mobile")
            << QStringLiteral("   ") << QStringLiteral("1381234567") << QStringLiteral("someone");
    }

    void displayName()
    {
        QFETCH(QString, nickname);
        QFETCH(QString, mobile);
        QFETCH(QString, shown);
        AppController app;
        app.setUsername(QStringLiteral("someone"));
        // Hands the profile over directly, so no login or reply is involved.
        app.applyProfile(QJsonObject{{"nickname", nickname}, {"mobile", mobile}});
        QCOMPARE(app.displayName(), shown);
    }

    // Loaded right after login; the "/backend/" path of the signed address is joined to apiBase and opens.
    void profileAfterLogin()
    {
        auto app = customer();
        QVERIFY(app);
        QCOMPARE(app->nickname(), QStringLiteral("昵称-") + kCustomer);
        QCOMPARE(app->mobile(), kCustomer);
        QCOMPARE(app->displayName(), QStringLiteral("昵称-") + kCustomer);
        QVERIFY2(app->avatarSource().startsWith(sim.adminBase() + QStringLiteral("/user/avatar?")),
                 qPrintable(app->avatarSource()));
        // Fetched with the address alone, with no token passed, as the signature in the query is
        // what opens it.
        const SimProcess::Reply picture = SimProcess::get(app->avatarSource());
        QCOMPARE(picture.status, 200);
        QVERIFY(picture.body.startsWith("\x89PNG"));
        const QJsonArray checks = sim.requests(QStringLiteral("checklogin.json"));
        QCOMPARE(checks.size(), 1);
    }

    // exp 62 s ahead arms the shortest interval: the reload comes 5 s later, with a fresh address.
    void reloadBeforeExpiry()
    {
        // Set before the login, because the address handed out there already carries its exp.
        QVERIFY(simProfile("avatarTtl=62"));
        auto app = customer();
        QVERIFY(app);
        const QString first = app->avatarSource();
        // Two loads: the one after login and the timed one. The limit is given because
        // QTRY_COMPARE's default of 5 s is no longer than the interval itself.
        QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("checklogin.json")).size(), 2, 10000);
        // The request is recorded before its reply has reached the controller, so the new address
        // needs a wait of its own.
        QTRY_VERIFY(app->avatarSource() != first);
        QCOMPARE(SimProcess::get(app->avatarSource()).status, 200);
    }

    void canBuyDevice_data()
    {
        QTest::addColumn<QJsonObject>("fault");  // in place of checklogin.json
        QTest::addColumn<bool>("canBuy");
        QTest::addColumn<bool>("profileKept");
        // A JSON number 0 still allows buying; among these rows only a JSON false blocks it.
        QTest::newRow("0") << QJsonObject{{"data", QJsonObject{{"canBuyDevice", 0}, {"nickname", "n"}}}} << true
                           << true;
        QTest::newRow("false") << QJsonObject{{"data", QJsonObject{{"canBuyDevice", false}, {"nickname", "n"}}}}
                               << false << true;
        QTest::newRow("missing") << QJsonObject{{"data", QJsonObject{{"nickname", "n"}}}} << true << true;
        QTest::newRow("failed request") << QJsonObject{{"status", 500}} << true << false;
    }

    // A failed request empties the profile and allows buying: the reply's data, or none, is taken as it is.
    void canBuyDevice()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(bool, canBuy);
        QFETCH(bool, profileKept);
        // Starts every row from a blocked account, so a result of true must come from the reload.
        QVERIFY(simProfile("account=" + kCustomer.toUtf8() + "&canBuyDevice=0"));
        auto app = customer();
        QVERIFY(app);
        QVERIFY(!app->canBuyDevice());
        QJsonObject rule = fault;
        rule.insert(QStringLiteral("route"), QStringLiteral("checklogin.json"));
        // Added after the sign-in, so that the login's own profile load still gets the normal
        // answer.
        QVERIFY(sim.addFault(rule));
        QSignalSpy profile(app.get(), &AppController::profileChanged);
        app->refreshProfile();
        QVERIFY(profile.wait());
        QCOMPARE(app->canBuyDevice(), canBuy);
        QCOMPARE(app->nickname(), profileKept ? QStringLiteral("n") : QString());
        // None of the faults carries a mobile or an avatar. Both must end up empty, which shows
        // that a reply replaces the profile instead of being merged into it.
        QVERIFY(app->mobile().isEmpty());
        QVERIFY(app->avatarSource().isEmpty());
    }

    // Without the capability a purchase goes to the redeem cards.
    void purchaseWithoutCapability()
    {
        QVERIFY(simProfile("account=" + kCustomer.toUtf8() + "&canBuyDevice=0"));
        auto app = customer();
        QVERIFY(app);
        QVERIFY(!app->canBuyDevice());
        // The sequence number of the latest request so far; passing it on below limits the search
        // to requests made after this point.
        const qint64 since = sim.requests().last().toObject().value(QStringLiteral("seq")).toInteger();
        app->placeOrder(QStringLiteral("p1"), 1, QStringLiteral("alipay"), QString());
        // Checked without a wait: the page and the toast change inside placeOrder() itself.
        QCOMPARE(app->currentPage(), QStringLiteral("redeem"));
        QCOMPARE(app->toast(), QStringLiteral("当前账号请走兑换卡/激活码"));
        QVERIFY(sim.requests(QStringLiteral("pay"), since).isEmpty());
    }

    void nickname()
    {
        auto app = customer();
        QVERIFY(app);
        app->setNickname(QStringLiteral("  新名字 "));
        QTRY_COMPARE(app->toast(), QStringLiteral("昵称已保存"));
        QCOMPARE(app->displayName(), QStringLiteral("新名字"));
        QCOMPARE(
            kvtest::recordedValue(sim.requests(QStringLiteral("user/nickname.json")).last().toObject(), "nickname"),
            QStringLiteral("新名字"));
        // Kept by the backend: the next profile load brings it back.
        QSignalSpy profile(app.get(), &AppController::profileChanged);
        app->refreshProfile();
        QTRY_COMPARE(sim.requests(QStringLiteral("checklogin.json")).size(), 2);
        QCOMPARE(app->nickname(), QStringLiteral("新名字"));

        // Trimming leaves nothing, so the name is refused and the saved one stays.
        app->setNickname(QStringLiteral("   "));
        QTRY_COMPARE(app->toast(), QStringLiteral("昵称不能为空"));
        QCOMPARE(app->nickname(), QStringLiteral("新名字"));
    }

    void passwordRefused_data()
    {
        QTest::addColumn<QString>("oldPass");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("sent");
        // "  abc12  " has nine characters but five after trimming, one too few, and is refused
        // before anything is sent. The other row has a long enough password, so it takes the
        // backend to refuse it.
        QTest::newRow("short after trimming")
            << kCustomerPass << QStringLiteral("  abc12  ") << QStringLiteral("新密码至少 6 位") << false;
        QTest::newRow("wrong old password")
            << QStringLiteral("nope") << QStringLiteral("abcdef") << QStringLiteral("原密码错误") << true;
    }

    void passwordRefused()
    {
        QFETCH(QString, oldPass);
        QFETCH(QString, newPass);
        QFETCH(QString, toast);
        QFETCH(bool, sent);
        auto app = customer();
        QVERIFY(app);
        app->changePassword(oldPass, newPass);
        QTRY_COMPARE(app->toast(), toast);
        QCOMPARE(sim.requests(QStringLiteral("user/pass.json")).size(), sent ? 1 : 0);
        // A refusal keeps the session, unlike a successful change, which ends it.
        QVERIFY(app->loggedIn());
    }

    // Success ends the session; the new password, sent trimmed, signs in. Passwords are logged only as digests.
    void passwordChanged()
    {
        auto app = customer();
        QVERIFY(app);
        app->changePassword(kCustomerPass, QStringLiteral(" new-pw-9 "));
        QTRY_VERIFY(!app->loggedIn());
        QCOMPARE(app->toast(), QStringLiteral("密码已修改，请重新登录"));
        const QJsonObject sent = sim.requests(QStringLiteral("user/pass.json")).last().toObject();
        // The record holds digests, so the second comparison also proves the trimming: the digest
        // of " new-pw-9 " with its spaces would differ.
        QCOMPARE(kvtest::recordedValue(sent, "oldpass"), SimProcess::secretDigest(kCustomerPass));
        QCOMPARE(kvtest::recordedValue(sent, "newpass"), SimProcess::secretDigest(QStringLiteral("new-pw-9")));
        QVERIFY(customer(QStringLiteral("new-pw-9")));
        // An empty token means that the old password no longer signs in.
        QVERIFY(sim.customerToken(kCustomer, kCustomerPass).isEmpty());
        // Back to the first password for the other cases.
        auto again = customer(QStringLiteral("new-pw-9"));
        QVERIFY(again);
        again->changePassword(QStringLiteral("new-pw-9"), kCustomerPass);
        // Waits for the change to go through; a controller destroyed earlier could leave the new
        // password in place, and customer() would then fail in later cases.
        QTRY_VERIFY(!again->loggedIn());
    }

    // Sizes from 32 bytes to 5 * 1024 * 1024 = 5242880 bytes are accepted, both ends included. A
    // file that is too small gets the same message as one that is too large.
    void avatarUpload_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("toast");
        QTest::newRow("31 bytes") << QStringLiteral("a31.png") << qint64(31) << QStringLiteral("图片大小需在 5MB 以内");
        QTest::newRow("32 bytes") << QStringLiteral("a32.png") << qint64(32) << QStringLiteral("头像已更新");
        QTest::newRow("5 MiB") << QStringLiteral("a5m.png") << qint64(5242880) << QStringLiteral("头像已更新");
        QTest::newRow("one more") << QStringLiteral("a5m1.png") << qint64(5242881)
                                  << QStringLiteral("图片大小需在 5MB 以内");
        // The MIME database knows no type for it: it goes up as a picture, which the backend takes.
        QTest::newRow("unknown type") << QStringLiteral("avatar.bin") << qint64(64) << QStringLiteral("头像已更新");
        QTest::newRow("unreadable") << QString() << qint64(0) << QStringLiteral("无法读取图片");
    }

    void avatarUpload()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, toast);
        auto app = customer();
        QVERIFY(app);
        const QString before = app->avatarSource();
        // An empty name stands for a file that does not exist, so the path is built without
        // writing anything.
        const QString path = name.isEmpty() ? files.filePath(QStringLiteral("missing.png")) : writeFile(name, size);
        QVERIFY(!path.isEmpty());
        app->uploadAvatar(path);
        QTRY_COMPARE(app->toast(), toast);
        const QJsonArray uploads = sim.requests(QStringLiteral("user/profile.avatar.json"));
        // Refused files must leave no upload request and the old address in place; the checks
        // after this block are for accepted ones.
        if (toast != QStringLiteral("头像已更新")) {
            QVERIFY(uploads.isEmpty());
            QCOMPARE(app->avatarSource(), before);
            return;
        }
        QCOMPARE(uploads.size(), 1);
        // The body holds more than the picture's own bytes, so it must be larger than the file.
        QCOMPARE(uploads.first().toObject().value(QStringLiteral("bodySize")).toInteger() > size, true);
        QVERIFY(app->avatarSource() != before);
        const SimProcess::Reply picture = SimProcess::get(app->avatarSource());
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.body, QByteArray(size, '\x01'));
    }

    // Picked through the chooser: its caption and filter, then the upload with the file's name.
    void avatarThroughChooser()
    {
        auto app = customer();
        QVERIFY(app);
        const QString before = app->avatarSource();
        kvtest::FileDialogAnswer answer;
        // Must be armed before pickAvatar(), which opens the chooser; the caption and filters are
        // read as soon as that call returns.
        answer.arm(writeFile(QStringLiteral("face.png"), 100));
        app->pickAvatar();
        QCOMPARE(answer.caption, QStringLiteral("选择头像"));
        QCOMPARE(answer.filters, QStringList{QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif)")});
        QTRY_COMPARE(app->toast(), QStringLiteral("头像已更新"));
        QVERIFY(app->avatarSource() != before);
        QCOMPARE(SimProcess::get(app->avatarSource()).body, QByteArray(100, '\x01'));
    }

    // The signed avatar opens until its exp, then no more.
    void avatarAddressExpires()
    {
        QVERIFY(simProfile("avatarTtl=1"));
        auto app = customer();
        QVERIFY(app);
        // Keeps the first address, since a reload may replace avatarSource() in the meantime.
        const QString url = app->avatarSource();
        // The expression is evaluated again on every try, so each one is a new request, until the
        // address expires after its one second.
        QTRY_COMPARE_WITH_TIMEOUT(SimProcess::get(url).status, 403, 5000);
    }

    void avatarForcedUpdate()
    {
        auto app = customer();
        QVERIFY(app);
        // The fault answers with code 1200 in the reply. The controller must show the backend's
        // msg as it is and raise forceUpdate().
        QVERIFY(
            sim.addFault(QJsonObject{{"route", "user/profile.avatar.json"}, {"code", 1200}, {"msg", "请升级后再试"}}));
        app->uploadAvatar(writeFile(QStringLiteral("forced.png"), 64));
        QTRY_COMPARE(app->toast(), QStringLiteral("请升级后再试"));
        QVERIFY(app->forceUpdate());
    }

    // A staff session loads no profile, cannot buy, and each change is refused without a request.
    void staffSession()
    {
        // Signs in without profileLoaded, as a staff session gets no avatar to wait for.
        auto app = kvtest::signedInController(sim, kStaff, kStaffPass);
        QVERIFY(app);
        QVERIFY(!app->canBuyDevice());
        QCOMPARE(app->roleLabel(), QStringLiteral("工作台"));
        QCOMPARE(app->displayName(), kStaff);
        app->setNickname(QStringLiteral("x"));
        QCOMPARE(app->toast(), QStringLiteral("员工账号请用合作商后台改资料"));
        // The new password is long enough, so the refusal comes from the role and not from the
        // length check.
        app->changePassword(kStaffPass, QStringLiteral("abcdefg"));
        QCOMPARE(app->toast(), QStringLiteral("员工账号请用合作商后台改密"));
        app->pickAvatar();
        QCOMPARE(app->toast(), QStringLiteral("员工账号请用合作商后台改头像"));
        app->refreshProfile();
        // Gives the event loop a turn before the record is read, so that work queued by the calls
        // above can run.
        QTest::qWait(0);
        const QStringList routes{"checklogin.json", "user/nickname.json", "user/pass.json", "user/profile.avatar.json"};
        for (const QString& route : routes)
            QVERIFY2(sim.requests(route).isEmpty(), qPrintable(route));
        // The backend refuses staff tokens on them as well.
        const QByteArray staffToken = sim.staffToken(kStaff, kStaffPass).toUtf8();
        // Posts directly, past the controller's own refusals. This has to follow the check above,
        // because these requests go to the same routes and would be recorded there. The 403 is the
        // code in the JSON reply, not the HTTP status.
        for (const QString& route : routes) {
            const SimProcess::Reply r = SimProcess::post(sim.userBase() + QLatin1Char('/') + route, "nickname=x",
                                                         "application/x-www-form-urlencoded", {{"token", staffToken}});
            QVERIFY2(r.json.value(QStringLiteral("code")).toInt() == 403, qPrintable(route));
        }
    }

    // The next account on this machine starts without the last one's profile.
    void logoutEmptiesTheProfile()
    {
        auto app = customer();
        QVERIFY(app);
        QVERIFY(!app->nickname().isEmpty() && !app->mobile().isEmpty());
        QSignalSpy profile(app.get(), &AppController::profileChanged);
        app->logout();
        QVERIFY(!profile.isEmpty());
        QVERIFY(app->nickname().isEmpty());
        QVERIFY(app->mobile().isEmpty());
        QVERIFY(app->avatarSource().isEmpty());
    }

    // A profile reply held past a logout and the next account's sign-in fills nothing of that account.
    void profileOfAnEndedSession()
    {
        auto app = customer();
        QVERIFY(app);
        qsizetype handled = 0;
        connect(app->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, app.get(),
                [&handled](QNetworkReply* reply) { handled += reply->url().path().endsWith("/checklogin.json"); });
        QVERIFY(sim.addFault(QJsonObject{{"route", "checklogin.json"}, {"hold", 1}, {"times", 1}}));
        app->refreshProfile();
        QTRY_COMPARE(sim.requests(QStringLiteral("checklogin.json")).size(), 2);
        app->logout();
        app->setUsername(kNext);
        app->login(kNextPass);
        QTRY_VERIFY_WITH_TIMEOUT(profileLoaded(*app), 10000);
        QCOMPARE(handled, 1);
        const QString avatar = app->avatarSource();
        QCOMPARE(sim.release(QStringLiteral("checklogin.json")), 1);
        QTRY_COMPARE(handled, 2);
        QCOMPARE(app->nickname(), QStringLiteral("昵称-") + kNext);
        QCOMPARE(app->mobile(), kNext);
        QCOMPARE(app->avatarSource(), avatar);
    }

    // Each answer comes at once: nothing is asked of a backend.
    void demoSession()
    {
        AppController app;
        app.demoEnter();
        app.refreshProfile();
        QCOMPARE(app.nickname(), QStringLiteral("演示用户"));
        app.setNickname(QStringLiteral(" 演示2 "));
        QCOMPARE(app.nickname(), QStringLiteral("演示2"));
        QCOMPARE(app.toast(), QStringLiteral("演示：昵称已更新"));
        app.pickAvatar();
        QCOMPARE(app.toast(), QStringLiteral("演示模式不支持上传头像"));
        // The demo accepts an empty old password. As with a real change, the session ends, and
        // demo mode ends with it; the toast is still there afterwards.
        app.changePassword(QString(), QStringLiteral("abcdef"));
        QCOMPARE(app.toast(), QStringLiteral("演示：请重新登录"));
        QVERIFY(!app.loggedIn());
        QVERIFY(!app.demoMode());
    }
};

// Generates main(); the class's meta-object code comes from the .moc file included below it.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
