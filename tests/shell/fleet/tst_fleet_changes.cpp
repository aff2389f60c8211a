// Folder, work-group, remark, sharing and transfer calls of the controller against a scripted backend:
// what is refused before anything is sent, how list replies fill the lists, and the failure texts.
#include "app/AppController.h"
#include "scripted_backend.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <functional>

namespace {

using Call = std::function<void(AppController&)>;

// Data rows name a call by its key here, because a QString fits in a test column and reads well in
// a failure. A key that is not in the table gives an empty std::function, which throws when run,
// so the text in a row must match exactly.
const QHash<QString, Call>& calls()
{
    static const QHash<QString, Call> table{
        {"createDeviceGroup blank", [](AppController& a) { a.createDeviceGroup(QStringLiteral("   ")); }},
        {"createDeviceGroup", [](AppController& a) { a.createDeviceGroup(QStringLiteral("工作室")); }},
        {"renameDeviceGroup 0", [](AppController& a) { a.renameDeviceGroup(0, QStringLiteral("x")); }},
        {"renameDeviceGroup 3", [](AppController& a) { a.renameDeviceGroup(3, QStringLiteral("x")); }},
        {"renameDeviceGroup 3 blank", [](AppController& a) { a.renameDeviceGroup(3, QStringLiteral(" ")); }},
        {"deleteDeviceGroup 0", [](AppController& a) { a.deleteDeviceGroup(0); }},
        {"moveDeviceGroup", [](AppController& a) { a.moveDeviceGroup(QStringLiteral("1001"), 2); }},
        {"moveDeviceGroup blank id", [](AppController& a) { a.moveDeviceGroup(QStringLiteral("  "), 2); }},
        {"createOpsGroup blank", [](AppController& a) { a.createOpsGroup(QStringLiteral(" ")); }},
        {"moveSelectedOpsGroup 5", [](AppController& a) { a.moveSelectedOpsGroup(5); }},
        {"setDeviceRemark blank",
         [](AppController& a) { a.setDeviceRemark(QStringLiteral("1001"), QStringLiteral("  ")); }},
        {"setDeviceRemark no id",
         [](AppController& a) { a.setDeviceRemark(QStringLiteral(" "), QStringLiteral("名")); }},
        {"setDeviceRemark", [](AppController& a) { a.setDeviceRemark(QStringLiteral("1001"), QStringLiteral("名")); }},
        {"authorizeDevice",
         [](AppController& a) { a.authorizeDevice(QStringLiteral("1001"), QStringLiteral("bob"), 24); }},
        {"authorizeDevice 0 hours",
         [](AppController& a) { a.authorizeDevice(QStringLiteral("1001"), QStringLiteral("bob"), 0); }},
        {"authorizeDevice no peer",
         [](AppController& a) { a.authorizeDevice(QStringLiteral("1001"), QStringLiteral(" "), 24); }},
        {"authorizeDevice no id", [](AppController& a) { a.authorizeDevice(QString(), QStringLiteral("bob"), 24); }},
        {"revokeDeviceAuth", [](AppController& a) { a.revokeDeviceAuth(QStringLiteral("1001")); }},
        {"revokeDeviceAuth blank id", [](AppController& a) { a.revokeDeviceAuth(QStringLiteral(" "), true); }},
        {"moveDevice", [](AppController& a) { a.moveDevice(QStringLiteral("1001"), QStringLiteral("bob")); }},
        {"moveDevice no peer", [](AppController& a) { a.moveDevice(QStringLiteral("1001"), QString()); }},
    };
    return table;
}

// Reads the body as a URL-encoded form. QUrlQuery leaves a plus sign as it is and does not turn it
// into a blank.
QUrlQuery formOf(const ScriptedBackend::Request& request)
{
    return QUrlQuery(QString::fromUtf8(request.body));
}

}  // namespace

// One backend serves the whole class, and a test starts from session(), which resets the reply and
// the request log. It does not reset a hold, so a test that calls holdNext() must also let that
// request arrive and call release().
class TestFleetChanges : public QObject {
    Q_OBJECT

    ScriptedBackend backend;

    // A session of the role on the scripted backend, its start-up requests answered and forgotten.
    std::unique_ptr<AppController> session(const QString& role)
    {
        auto app = std::make_unique<AppController>();
        // Set before the sign-in, since the start-up requests are answered with it and an earlier
        // test may have left a failure behind.
        backend.answer(200, "{}");
        // A personal session also loads the shop's catalogue (from the built-in user base).
        QSignalSpy catalog(app.get(), &AppController::catalogChanged);
        app->applyLoginSession(role, backend.base(), QStringLiteral("tok"));
        const bool personal = role == QLatin1String("user");
        // The start-up is over when a status text is there, nothing is busy and, for a personal
        // session, the catalogue signal has come. After 10 seconds the result is null, which is
        // why callers check the pointer before using it.
        if (!QTest::qWaitFor(
                [&] { return !app->statusText().isEmpty() && !app->busy() && (!personal || !catalog.isEmpty()); },
                10000))
            return nullptr;
        // Toast and request log are emptied last, so what a test finds later stems from its own
        // calls.
        app->clearToast();
        backend.forget();
        return app;
    }

    // The requests sent once every reply of the call, and a list refresh sent after it, is in.
    QList<ScriptedBackend::Request> sentBy(AppController& app, const Call& call)
    {
        // A refused call gives no signal to wait for, so a list refresh sent after it marks the
        // end. The signal must fit the role: folders for a personal session, work groups for the
        // others. Waiting for the wrong one would run into the timeout.
        QSignalSpy groups(&app,
                          app.role() == QLatin1String("user") ? &AppController::deviceGroupsChanged
                                                              : &AppController::opsGroupsChanged);
        call(app);
        if (app.role() == QLatin1String("user"))
            app.refreshDeviceGroups();
        else
            app.refreshOpsGroups();
        // qFail() records the failure but does not leave the function. The QFAIL macro would not
        // do here, as it contains a plain return and this function returns a list.
        if (!QTest::qWaitFor([&] { return !groups.isEmpty() && !app.busy(); }, 5000))
            QTest::qFail("the list refresh after the call never came back", __FILE__, __LINE__);
        QList<ScriptedBackend::Request> sent = backend.requests();
        // Takes out the list refreshes by method and path together. A request that creates or
        // changes a group on the same path has another method and stays in the result, so it still
        // counts as sent.
        sent.removeIf([](const ScriptedBackend::Request& r) {
            return r.method == "GET" && (r.target.contains("/client/group") || r.target.contains("/ops/group"));
        });
        return sent;
    }

private slots:
    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("call");
        // An empty text stands for a call that is refused without a toast.
        QTest::addColumn<QString>("toast");
        // The folder name of this call is valid, so the role alone causes the refusal. The other
        // staff rows on personal features work the same way.
        QTest::newRow("folder as staff") << "staff"
                                         << "createDeviceGroup"
                                         << "文件夹仅个人账号可用";
        QTest::newRow("blank folder name") << "user"
                                           << "createDeviceGroup blank"
                                           << "分组名不能空";
        QTest::newRow("rename folder 0") << "user"
                                         << "renameDeviceGroup 0"
                                         << "先选一个文件夹";
        // Id 3 would do for a personal session; staff get the same text as for folder 0.
        QTest::newRow("rename as staff") << "staff"
                                         << "renameDeviceGroup 3"
                                         << "先选一个文件夹";
        QTest::newRow("rename to blank") << "user"
                                         << "renameDeviceGroup 3 blank"
                                         << "分组名不能空";
        QTest::newRow("delete folder 0") << "user"
                                         << "deleteDeviceGroup 0"
                                         << "先选一个文件夹";
        QTest::newRow("folder move as staff") << "staff"
                                              << "moveDeviceGroup"
                                              << "移动分组仅个人账号可用";
        // A missing device id is passed over in silence, while a wrong role on the same call gets
        // a text.
        QTest::newRow("folder move without id") << "user"
                                                << "moveDeviceGroup blank id"
                                                << "";
        QTest::newRow("blank work group") << "staff"
                                          << "createOpsGroup blank"
                                          << "组名不能空";
        // A fresh session has no devices selected, so a valid group id still leads to no request
        // and no toast.
        QTest::newRow("work group move, nothing selected") << "staff"
                                                           << "moveSelectedOpsGroup 5"
                                                           << "";
        QTest::newRow("blank remark") << "user"
                                      << "setDeviceRemark blank"
                                      << "名称不能为空";
        // The name is valid here; the missing id is reported with the text for a blank name.
        QTest::newRow("remark without id") << "staff"
                                           << "setDeviceRemark no id"
                                           << "名称不能为空";
        QTest::newRow("lend as staff") << "staff"
                                       << "authorizeDevice"
                                       << "授权仅个人账号可用";
        // Zero hours, a blank peer and a missing id share one text, so three rows are needed to
        // show that each of them is checked.
        QTest::newRow("lend for 0 hours") << "user"
                                          << "authorizeDevice 0 hours"
                                          << "请填写对方账号与小时数";
        QTest::newRow("lend to nobody") << "user"
                                        << "authorizeDevice no peer"
                                        << "请填写对方账号与小时数";
        QTest::newRow("lend without id") << "user"
                                         << "authorizeDevice no id"
                                         << "请填写对方账号与小时数";
        QTest::newRow("take back as staff") << "staff"
                                            << "revokeDeviceAuth"
                                            << "收回授权仅个人账号可用";
        QTest::newRow("give back without id") << "user"
                                              << "revokeDeviceAuth blank id"
                                              << "";
        QTest::newRow("transfer as staff") << "staff"
                                           << "moveDevice"
                                           << "移机仅个人账号可用";
        QTest::newRow("transfer to nobody") << "user"
                                            << "moveDevice no peer"
                                            << "请填写接收人账号";
    }

    void refusalsSendNothing()
    {
        QFETCH(QString, role);
        QFETCH(QString, call);
        QFETCH(QString, toast);
        const auto app = session(role);
        QVERIFY(app);
        // Created after session(), so clearing the toast during set-up is not counted.
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        const QList<ScriptedBackend::Request> sent = sentBy(*app, calls().value(call));
        QCOMPARE(sent.size(), 0);
        QCOMPARE(app->toast(), toast);
        // The text alone would not show a toast raised twice. The count also covers the list
        // refresh that sentBy() adds, which must bring no toast of its own.
        QCOMPARE(toasts.size(), toast.isEmpty() ? 0 : 1);
    }

    // 40 UTF-16 code units at most: a CJK character is one, an emoji two.
    void remarkLength_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("sent");
        QTest::newRow("40 letters") << QString(40, u'a') << true;
        QTest::newRow("41 letters") << QString(41, u'a') << false;
        // These 40 characters take 120 bytes in UTF-8, so the row would fail if the limit were
        // counted in bytes.
        QTest::newRow("40 CJK") << QString(40, u'名') << true;
        QTest::newRow("41 CJK") << QString(41, u'名') << false;
        // An emoji outside the basic plane is a surrogate pair, so 20 of them make 40 units and
        // fill the limit. The letter added in the next row makes 41.
        QTest::newRow("20 emoji") << QStringLiteral("😀").repeated(20) << true;
        QTest::newRow("20 emoji and a letter") << QStringLiteral("😀").repeated(20) + u'a' << false;
        // The raw text has 2 + 40 + 1 = 43 units. It passes because blanks are trimmed before the
        // length is taken.
        QTest::newRow("40 letters in blanks") << QStringLiteral("  ") + QString(40, u'a') + QStringLiteral(" ") << true;
    }

    void remarkLength()
    {
        QFETCH(QString, remark);
        QFETCH(bool, sent);
        const auto app = session(QStringLiteral("user"));
        QVERIFY(app);
        const QList<ScriptedBackend::Request> requests =
            sentBy(*app, [&](AppController& a) { a.setDeviceRemark(QStringLiteral("1001"), remark); });
        if (!sent) {
            QCOMPARE(requests.size(), 0);
            QCOMPARE(app->toast(), QStringLiteral("名称最多 40 字"));
            return;
        }
        QVERIFY(!requests.isEmpty());
        // The first request is the one of the call itself; what may follow it is left open.
        QCOMPARE(requests.first().method, QByteArray("PUT"));
        QVERIFY(requests.first().target.startsWith("/backend/client/device_list"));
        // The body carries the name percent-encoded, so it must be decoded in full before the
        // comparison. Comparing with the trimmed text shows that outer blanks are not sent.
        QCOMPARE(formOf(requests.first()).queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), remark.trimmed());
        // The reply is still the {} from session(), so an envelope without a code counts as
        // success for this call.
        QCOMPARE(app->toast(), QStringLiteral("设备名已更新"));
    }

    void failureTexts_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("toast");
        // The three envelopes differ in what can be shown: a message with data, a message with
        // empty data, and an "error" text without a message. The rows pair them with calls,
        // because the calls do not read the same keys.
        const QByteArray msgAndData = R"({"code":500,"msg":"分组已满","data":12})";
        const QByteArray msgOnly = R"({"code":500,"msg":"分组已满","data":""})";
        const QByteArray errorOnly = R"({"code":500,"error":"对方账号不存在..."})";
        // Where data is read, it follows the message after a dot, giving "分组已满 · 12". With empty
        // data, as in the next row, the separator goes too.
        QTest::newRow("folder move: msg and data") << "user"
                                                   << "moveDeviceGroup" << msgAndData << "分组已满 · 12";
        QTest::newRow("folder move: msg alone") << "user"
                                                << "moveDeviceGroup" << msgOnly << "分组已满";
        // This call does not read "error" and shows its own fallback text. The lend row further
        // down does read it.
        QTest::newRow("folder move: error only") << "user"
                                                 << "moveDeviceGroup" << errorOnly << "换组失败";
        QTest::newRow("new folder: error only") << "user"
                                                << "createDeviceGroup" << errorOnly << "新建失败";
        QTest::newRow("new folder: msg, data unread") << "user"
                                                      << "createDeviceGroup" << msgAndData << "分组已满";
        // The same call reads the reply differently by role: a personal session appends data,
        // staff see the message alone.
        QTest::newRow("rename device: msg and data") << "user"
                                                     << "setDeviceRemark" << msgAndData << "分组已满 · 12";
        QTest::newRow("staff remark: msg, data unread") << "staff"
                                                        << "setDeviceRemark" << msgAndData << "分组已满";
        QTest::newRow("staff remark: nothing") << "staff"
                                               << "setDeviceRemark" << QByteArray(R"({"code":500})") << "改备注失败";
        // The text from "error" is shown without its three trailing dots.
        QTest::newRow("lend: error only") << "user"
                                          << "authorizeDevice" << errorOnly << "对方账号不存在";
        // A numeric message is turned into text and still wins over the fallback.
        QTest::newRow("lend: msg as a number")
            << "user"
            << "authorizeDevice" << QByteArray(R"({"code":500,"msg":4031})") << "4031";
        // A false "success" marks a failure even without a code.
        QTest::newRow("take back: nothing") << "user"
                                            << "revokeDeviceAuth" << QByteArray(R"({"success":false})") << "收回失败";
        // A body that is not a JSON object is a failure as well, although the HTTP status is 200.
        QTest::newRow("transfer: no JSON object") << "user"
                                                  << "moveDevice" << QByteArray("<html>busy</html>") << "移机失败";
    }

    void failureTexts()
    {
        QFETCH(QString, role);
        QFETCH(QString, call);
        QFETCH(QByteArray, reply);
        QFETCH(QString, toast);
        const auto app = session(role);
        QVERIFY(app);
        // Set after session(), or the sign-in itself would get the failure. The status stays 200,
        // so the body alone tells the controller that the call failed.
        backend.answer(200, reply);
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        // Run directly and not through sentBy(), whose extra list refresh would be answered with
        // the same failing body.
        calls().value(call)(*app);
        // The controller must be busy as soon as the call returns, before the event loop has run,
        // and free again once the toast has shown.
        QVERIFY(app->busy());
        QVERIFY(toasts.wait(5000));
        QCOMPARE(app->toast(), toast);
        QVERIFY(!app->busy());
    }

    void folderListReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QVariantList>("groups");
        // This row with id 0 heads the folder list in each case below, including those where the
        // reply gives nothing.
        const QVariantMap defaultRow{{"id", 0}, {"label", QStringLiteral("常用（未分组）")}};
        // The body holds a good row, but with HTTP status 500 it is not used.
        QTest::newRow("transport error") << 500 << QByteArray(R"({"data":[{"id":3,"name":"A"}]})")
                                         << QVariantList{defaultRow};
        // The code in the envelope is not looked at for this list: with HTTP status 200 the data
        // array is taken even beside an error code.
        QTest::newRow("error code, data array") << 200 << QByteArray(R"({"code":1200,"data":[{"id":3,"name":"A"}]})")
                                                << QVariantList{defaultRow, QVariantMap{{"id", 3}, {"label", "A"}}};
        // An id sent as text reads as 0, while the number 12 as a name becomes "12". The string
        // and the number in the array are skipped because they are not objects.
        QTest::newRow("string id, number name, no object")
            << 200 << QByteArray(R"({"data":[{"id":"3","name":12},"x",4]})")
            << QVariantList{defaultRow, QVariantMap{{"id", 0}, {"label", "12"}}};
        QTest::newRow("no JSON") << 200 << QByteArray("oops") << QVariantList{defaultRow};
    }

    void folderListReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QVariantList, groups);
        const auto app = session(QStringLiteral("user"));
        QVERIFY(app);
        backend.answer(status, reply);
        QSignalSpy changed(app.get(), &AppController::deviceGroupsChanged);
        app->refreshDeviceGroups();
        // The list is filled when the reply comes in, so reading it before the signal would show
        // the old one.
        QVERIFY(changed.wait(5000));
        QCOMPARE(app->deviceGroups(), groups);
    }

    void workGroupListReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QVariantList>("groups");
        // Unlike the folders, work groups have no default row, so a failed refresh leaves the list
        // empty.
        QTest::newRow("transport error") << 500 << QByteArray(R"({"data":[{"id":3,"name":"A"}]})") << QVariantList{};
        // The error code is ignored here too. The second row shows the defaults: the text id "2"
        // reads as 0, and a missing kind and count become 0.
        QTest::newRow("rows passed through")
            << 200
            << QByteArray(R"({"code":500,"data":[{"id":1,"name":"收件","kind":0,"count":7},{"id":"2","name":"B"}]})")
            << QVariantList{QVariantMap{{"id", 1}, {"name", QStringLiteral("收件")}, {"kind", 0}, {"count", 7}},
                            QVariantMap{{"id", 0}, {"name", "B"}, {"kind", 0}, {"count", 0}}};
    }

    void workGroupListReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QVariantList, groups);
        const auto app = session(QStringLiteral("staff"));
        QVERIFY(app);
        backend.answer(status, reply);
        QSignalSpy changed(app.get(), &AppController::opsGroupsChanged);
        app->refreshOpsGroups();
        QVERIFY(changed.wait(5000));
        QCOMPARE(app->opsGroups(), groups);
    }

    // Of two refreshes under way, the one asked for last fills the list, whichever answer comes last.
    void laterRefreshWins_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("folders") << "user";
        QTest::newRow("work groups") << "staff";
    }

    void laterRefreshWins()
    {
        QFETCH(QString, role);
        const auto app = session(role);
        QVERIFY(app);
        const bool user = role == QLatin1String("user");
        const auto refresh = [&] { user ? app->refreshDeviceGroups() : app->refreshOpsGroups(); };
        const auto names = [&] {
            QStringList found;
            // Folder rows carry their text under "label" and work groups under "name". Folders
            // also start with the default row, so the checks below look for a name in the list and
            // do not compare the whole list.
            for (const QVariant& row : user ? app->deviceGroups() : app->opsGroups())
                found << row.toMap().value(user ? QStringLiteral("label") : QStringLiteral("name")).toString();
            return found;
        };
        QSignalSpy changed(app.get(), user ? &AppController::deviceGroupsChanged : &AppController::opsGroupsChanged);
        backend.answer(200, R"({"data":[{"id":1,"name":"old"}]})");
        backend.holdNext();
        refresh();
        // The held reply takes its body when the request arrives. Changing the answer before that
        // would put "new" into the held reply, and the test would no longer have an old one.
        QTRY_COMPARE(backend.requests().size(), 1);
        backend.answer(200, R"({"data":[{"id":2,"name":"new"}]})");
        refresh();
        // This signal comes from the second refresh, as the first one is still held by the
        // backend.
        QVERIFY(changed.wait(5000));
        QVERIFY(names().contains(QStringLiteral("new")));
        // The held reply goes out before a third refresh is asked for: only the third may change the list.
        backend.release();
        // The old reply was copied when it was held, so this affects just the third refresh.
        backend.answer(200, R"({"data":[{"id":3,"name":"third"}]})");
        // Drops the signal of the second refresh, so that the count at the end starts from zero.
        changed.clear();
        refresh();
        QVERIFY(changed.wait(5000));
        QVERIFY(names().contains(QStringLiteral("third")));
        // One signal means that the late old reply did not announce a change of its own before the
        // third list was in.
        QCOMPARE(changed.size(), 1);
    }

    // A logout, or a sign-in as another account, drops the folders of the last session and its reply
    // still on the way.
    void newSessionShowsNoneOfTheLastOnes_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::newRow("logout") << true;
        QTest::newRow("sign-in as another account") << false;
    }

    void newSessionShowsNoneOfTheLastOnes()
    {
        QFETCH(bool, logout);
        const auto app = session(QStringLiteral("user"));
        QVERIFY(app);
        QSignalSpy changed(app.get(), &AppController::deviceGroupsChanged);
        backend.answer(200, R"({"data":[{"id":1,"name":"first account"}]})");
        app->refreshDeviceGroups();
        QVERIFY(changed.wait(5000));
        // The default row and the one folder from the reply.
        QCOMPARE(app->deviceGroups().size(), 2);
        backend.holdNext();
        app->refreshDeviceGroups();
        // Both refreshes are in the log, so the second one has reached the backend and its reply,
        // with the folder of the first account, is fixed.
        QTRY_COMPARE(backend.requests().size(), 2);

        // The requests of the next sign-in get an empty reply. The held one keeps the folder that
        // must not show up again.
        backend.answer(200, "{}");
        if (logout)
            app->logout();
        else
            app->applyLoginSession(QStringLiteral("staff"), backend.base(), QStringLiteral("tok2"));
        // Checked without running the event loop: the lists must be empty as soon as the call
        // returns, and even the default folder row is gone.
        QVERIFY(app->deviceGroups().isEmpty());
        QVERIFY(app->opsGroups().isEmpty());
        // Logging out or signing in may itself signal a change; what counts is what happens from
        // here on.
        changed.clear();
        // No change is expected, so the controller has no signal to wait for. The finished signal
        // of its network manager shows that a reply has come in, without which an unchanged list
        // would prove nothing. The lookup relies on the manager being a child of the controller.
        QSignalSpy arrived(app->findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
        backend.release();
        QVERIFY(arrived.wait(5000));
        QVERIFY(app->deviceGroups().isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    void listOfTheOtherRoleIsEmptiedAtOnce()
    {
        const auto staff = session(QStringLiteral("staff"));
        QVERIFY(staff);
        QSignalSpy folders(staff.get(), &AppController::deviceGroupsChanged);
        staff->refreshDeviceGroups();
        // There is no wait before this check, so the signal must be sent within the call, not
        // after a reply.
        QCOMPARE(folders.size(), 1);
        QVERIFY(staff->deviceGroups().isEmpty());

        const auto user = session(QStringLiteral("user"));
        QVERIFY(user);
        QSignalSpy workGroups(user.get(), &AppController::opsGroupsChanged);
        // The same rule the other way round: work groups asked for in a personal session.
        user->refreshOpsGroups();
        QCOMPARE(workGroups.size(), 1);
        QVERIFY(user->opsGroups().isEmpty());
        QVERIFY(backend.requests().isEmpty());
    }

    void sharingLookups()
    {
        // No session is needed, because the lookups work on the rows put into the device model.
        AppController app;
        DeviceRow lent;
        lent.deviceId = QStringLiteral("1001");
        lent.authPeer = QStringLiteral("bob");
        DeviceRow borrowed;
        borrowed.deviceId = QStringLiteral("1002");
        borrowed.isShared = true;
        app.deviceModel()->setDevices({lent, borrowed});
        // Blanks around the id are trimmed before the search.
        QCOMPARE(app.authPeerOf(QStringLiteral(" 1001 ")), QStringLiteral("bob"));
        // A device lent out has a peer but does not count as shared; the flag belongs to the
        // borrowed one.
        QVERIFY(!app.isSharedOf(QStringLiteral("1001")));
        QVERIFY(app.isSharedOf(QStringLiteral(" 1002")));
        // An unknown id gives an empty peer and false, the same answers as for a device that is
        // neither lent nor borrowed.
        QCOMPARE(app.authPeerOf(QStringLiteral("9999")), QString());
        QVERIFY(!app.isSharedOf(QStringLiteral("9999")));
    }
};

// Starts a QCoreApplication, which supplies the event loop for sockets and waits without needing a
// display.
QTEST_GUILESS_MAIN(TestFleetChanges)
#include "tst_fleet_changes.moc"
