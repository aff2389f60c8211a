// Batch device commands sent by the controller and received by kv-sim: paths, fields, limits, refusals.
#include "app/AppController.h"
#include "recorded_request.h"
#include "signed_in_controller.h"
#include "sim_process.h"

#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

namespace {

using Fields = kvtest::RecordedFields;

}  // namespace

// Two controllers, one signed in as staff and one as a customer, are created once and shared by
// the tests. The usual path is firstIds() for the targets, then send(), which clears the
// simulator's record, runs the command and returns what arrived. Because the controllers are
// shared, a test that changes a selection or the base address has to put it back.
class TestDeviceCommands : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 160}};
    // Declared after the simulator and therefore destroyed before it, so the server is still there
    // while the controllers shut down. Both are null until initTestCase() has run.
    std::unique_ptr<AppController> staff, customer;

    std::unique_ptr<AppController> signedIn(const QString& user, const QString& pass)
    {
        // The folder or work-group list that each device-list load asks for, in before the tests count requests.
        const auto ready = [](const AppController& app) {
            // The two roles load different lists: a customer gets device groups, any other role
            // the operations groups.
            const bool groupsIn =
                app.role() == QLatin1String("user") ? !app.deviceGroups().isEmpty() : !app.opsGroups().isEmpty();
            // Both conditions are needed. The device count in the status text shows that the
            // device list is in, but the group request may still be on its way and would then be
            // counted as part of a test.
            return app.statusText().contains(QStringLiteral("台设备")) && groupsIn;
        };
        return kvtest::signedInController(sim, user, pass, ready, 15000);
    }

    // Any role other than "user" selects the staff controller, so a misspelt role in a row would
    // run as staff.
    AppController* byRole(const QString& role) { return role == QLatin1String("user") ? customer.get() : staff.get(); }

    // Returns fewer than n ids when the model is shorter, and an empty list for n = 0, which the
    // row without targets uses. initTestCase() checks that the models are long enough for the
    // counts used here.
    QStringList firstIds(AppController& app, int n)
    {
        QStringList ids;
        for (int i = 0; i < n && i < app.deviceModel()->rowCount(); ++i)
            ids << app.deviceModel()->idAt(i);
        return ids;
    }

    // Sends one command and waits for its reply; returns the requests kv-sim recorded meanwhile.
    QJsonArray send(AppController& app, const QString& action, const QStringList& ids, const QString& text,
                    const QString& arg)
    {
        // Clears the record, so that what is read back belongs to this command alone.
        sim.reset();
        QSignalSpy toast(&app, &AppController::toastChanged);
        app.runCtrl(action, ids, text, arg);
        // The toast marks the end of the command. The result is not checked here: without a toast
        // the wait ends after five seconds, and the caller's own checks on the requests and the
        // toast decide.
        toast.wait(5000);
        // Requests to the simulator's own control paths may be in the record too, so the loop
        // below drops those that begin with /__sim.
        QJsonArray all = sim.requests();
        QJsonArray commands;
        for (const QJsonValue& r : all)
            if (!r.toObject().value(QStringLiteral("path")).toString().startsWith(QLatin1String("/__sim")))
                commands.append(r);
        return commands;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        staff = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        customer = signedIn(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        QVERIFY(staff && customer);
        // The refusal of too many targets needs 101 real ids. With fewer, firstIds() would return
        // a shorter list and the row would no longer exceed the limit.
        QVERIFY(staff->deviceModel()->rowCount() >= 101);
        QVERIFY(customer->deviceModel()->rowCount() >= 2);
    }

    void pathsAndFields_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("targets");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("extra");  // key=value after the target fields
        const QStringList none;
        // The same action has a different path for each role. A customer's home goes to
        // /backend/home, while the staff row further down goes to /backend/device.home.json.
        QTest::newRow("user home unprefixed") << "user"
                                              << "home" << 1 << ""
                                              << ""
                                              << "/backend/home" << none;
        // Two targets, so this row also covers the form without the single-device fields id and
        // sbid.
        QTest::newRow("user clear_bg") << "user"
                                       << "clear_bg" << 2 << ""
                                       << ""
                                       << "/backend/two_home" << none;
        QTest::newRow("staff home") << "staff"
                                    << "home" << 1 << ""
                                    << ""
                                    << "/backend/device.home.json" << none;
        // Blanks around the action are removed and its letter case is ignored, so " Reboot " acts
        // as reboot.
        QTest::newRow("staff Reboot with blanks") << "staff"
                                                  << " Reboot " << 2 << ""
                                                  << ""
                                                  << "/backend/device.reboot.json" << none;
        QTest::newRow("user restart") << "user"
                                      << "restart" << 1 << ""
                                      << ""
                                      << "/backend/client/reboot" << none;
        // Only the blanks at the ends go. The space inside the text and the Chinese characters
        // arrive unchanged.
        QTest::newRow("paste trimmed") << "user"
                                       << "paste" << 1 << "  hi 你好 "
                                       << ""
                                       << "/backend/client/paste" << QStringList{"text=hi 你好"};
        // These texts look like escapes or form syntax and have to arrive as typed. For instance
        // a%41b must not turn into aAb, the plus in a+b&c=d must not become a space, and its
        // ampersand must not start a new field. The lone percent signs are not valid escapes at
        // all.
        for (const char* typed : {"a%41b", "p%2Bq", "x%20y", "a+b&c=d", "%", "%%41", "中文 空格"})
            QTest::addRow("paste %s", typed)
                << "staff"
                << "paste" << 1 << QString::fromUtf8(typed) << ""
                << "/backend/device.paste.json" << QStringList{QStringLiteral("text=") + QString::fromUtf8(typed)};
        // The %20 belongs to the address and has to survive the form encoding. It must not arrive
        // as a space.
        QTest::newRow("install url with an escape")
            << "user"
            << "install" << 1 << "http://h/a%20b.ipa"
            << ""
            << "/backend/client/install_app" << QStringList{"url=http://h/a%20b.ipa"};
        // The .IPA ending selects the app route whatever its letter case, while the key itself is
        // sent unchanged. It is sent under three field names.
        QTest::newRow("install_key ipa by name")
            << "staff"
            << "install_key" << 1 << "pkgs/A.IPA"
            << ""
            << "/backend/device.install_app.json"
            << QStringList{"objectKey=pkgs/A.IPA", "object_key=pkgs/A.IPA", "Key=pkgs/A.IPA"};
        // The key ends in .deb and the arg is empty, so nothing marks it as an ipa and the plugin
        // route is used.
        QTest::newRow("install_key plugin")
            << "user"
            << "install_key" << 1 << "pkgs/tweak.deb"
            << ""
            << "/backend/client/install_plugin"
            << QStringList{"objectKey=pkgs/tweak.deb", "object_key=pkgs/tweak.deb", "Key=pkgs/tweak.deb"};
        // The key k1 has no ending to go by, so the arg decides, again without regard to letter
        // case.
        QTest::newRow("install_key ipa by arg")
            << "user"
            << "install_key" << 1 << "k1"
            << "IPA"
            << "/backend/client/install_app" << QStringList{"objectKey=k1", "object_key=k1", "Key=k1"};
        QTest::newRow("run_app") << "staff"
                                 << "run" << 1 << ""
                                 << " com.a.b "
                                 << "/backend/device.run_app.json" << QStringList{"bundleid=com.a.b"};
        // The bundle is optional here, and an empty one adds no field. For uninstall, an empty
        // bundle is refused before sending.
        QTest::newRow("hide_apps without bundle") << "user"
                                                  << "hide_apps" << 1 << ""
                                                  << ""
                                                  << "/backend/client/hide_apps" << none;
        QTest::newRow("scan_qr with url") << "staff"
                                          << "scan_qr" << 1 << " https://x/y "
                                          << ""
                                          << "/backend/device.scan_qr.json" << QStringList{"url=https://x/y"};
    }
    void pathsAndFields()
    {
        QFETCH(QString, role);
        QFETCH(QString, action);
        QFETCH(int, targets);
        QFETCH(QString, text);
        QFETCH(QString, arg);
        QFETCH(QString, path);
        QFETCH(QStringList, extra);
        AppController& app = *byRole(role);
        const QStringList ids = firstIds(app, targets);
        const QJsonArray got = send(app, action, ids, text, arg);
        QCOMPARE(got.size(), 1);
        const QJsonObject request = got.first().toObject();
        QCOMPARE(request.value(QStringLiteral("path")).toString(), path);
        // The fields are compared as an ordered list, so this has to be built in the order in
        // which the controller sends them. The customer's paste to one device gives ids, id, sbid,
        // sbids, text. The staff reboot of two devices gives ids alone.
        Fields expected{{QStringLiteral("ids"), ids.join(QLatin1Char(','))}};
        if (targets == 1)
            expected << QPair<QString, QString>{QStringLiteral("id"), ids.first()}
                     << QPair<QString, QString>{QStringLiteral("sbid"), ids.first()};
        if (role == QLatin1String("user"))
            expected << QPair<QString, QString>{QStringLiteral("sbids"), ids.join(QLatin1Char(','))};
        // Only the first equals sign separates name from value, since the second call takes
        // everything after it. From text=a+b&c=d this gives the name text and the value a+b&c=d.
        for (const QString& kv : extra)
            expected << QPair<QString, QString>{kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1)};
        QCOMPARE(kvtest::recordedForm(request), expected);
        QVERIFY(app.toast().contains(QStringLiteral("已受理 · %1 台").arg(targets)));
    }

    void hundredTargetsGoInOneRequest()
    {
        // 100 is the largest batch allowed, and the first refusal row below tries 101. The targets
        // are not split over several requests.
        const QJsonArray got = send(*staff, QStringLiteral("reboot"), firstIds(*staff, 100), {}, {});
        QCOMPARE(got.size(), 1);
        // The ids field comes first in the form and holds the targets joined by commas, so
        // splitting it counts them.
        QCOMPARE(kvtest::recordedForm(got.first().toObject()).first().second.split(QLatin1Char(',')).size(), 100);
        QCOMPARE(staff->toast(), QStringLiteral("重启已受理 · 100 台"));
        QCOMPARE(staff->statusText(), QStringLiteral("重启已下发"));
    }

    void refusalsSendNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("targets");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("toast");
        QTest::newRow("101 targets") << "home" << 101 << ""
                                     << ""
                                     << "一次最多群控 100 台";
        QTest::newRow("no targets") << "home" << 0 << ""
                                    << ""
                                    << "请先勾选设备";
        QTest::newRow("unknown action") << "explode" << 1 << ""
                                        << ""
                                        << "未知操作";
        // Three spaces count as no text, because the text is trimmed before it is checked.
        QTest::newRow("paste without text") << "paste" << 1 << "   "
                                            << ""
                                            << "粘贴文本不能空";
        QTest::newRow("install without url") << "install" << 1 << ""
                                             << ""
                                             << "安装包 URL 不能空";
        // Knowing the kind of package does not help when there is no key to send.
        QTest::newRow("install_key without key") << "install_key" << 1 << ""
                                                 << "ipa"
                                                 << "缺少对象键";
        QTest::newRow("plugin without url") << "install_plugin" << 1 << ""
                                            << ""
                                            << "插件 URL 不能空";
        QTest::newRow("uninstall without bundle") << "uninstall" << 1 << ""
                                                  << " "
                                                  << "包名不能空";
    }
    void refusalsSendNothing()
    {
        QFETCH(QString, action);
        QFETCH(int, targets);
        QFETCH(QString, text);
        QFETCH(QString, arg);
        QFETCH(QString, toast);
        sim.reset();
        staff->runCtrl(action, firstIds(*staff, targets), text, arg);
        // There is no wait before this check, so the refusal has to be reported before runCtrl()
        // returns.
        QCOMPARE(staff->toast(), toast);
        // Gives a request sent by mistake time to reach the simulator. Without the pause, the
        // count could be zero merely because nothing had arrived yet.
        QTest::qWait(200);
        QCOMPARE(sim.requests().size(), 0);
    }

    void notSignedInSaysSo()
    {
        AppController app;
        sim.reset();
        app.runCtrl(QStringLiteral("home"), {QStringLiteral("1")}, {}, {});
        // This refusal goes to the status text, unlike those above, which show a toast.
        QCOMPARE(app.statusText(), QStringLiteral("未登录"));
        QCOMPARE(sim.requests().size(), 0);
    }

    void refusedReplyShowsMessageOrLabel()
    {
        // A device the customer does not see: kv-sim refuses with its message.
        const QJsonArray got = send(*customer, QStringLiteral("scan_qr"), {QStringLiteral("no-such-device")}, {}, {});
        // The controller does not compare the id with its own list. The request goes out, and the
        // refusal comes from the server.
        QCOMPARE(got.size(), 1);
        QVERIFY(customer->toast().contains(QStringLiteral("无权操作设备")));
        // A transport failure without any message: the label and "失败".
        const QString base = customer->apiBase();
        // The test relies on nothing answering on this local port, so the reply carries no message
        // from a server.
        customer->setApiBase(QStringLiteral("http://127.0.0.1:1/backend"));
        QSignalSpy toast(customer.get(), &AppController::toastChanged);
        customer->runCtrl(QStringLiteral("scan_qr"), firstIds(*customer, 1), {}, {});
        QVERIFY(toast.wait(5000));
        // The customer controller is shared, so it gets its working address back.
        customer->setApiBase(base);
        QCOMPARE(customer->toast(), QStringLiteral("扫码失败"));
    }

    void selectionHelpers()
    {
        AppController& app = *staff;
        // The staff controller is shared, so the test begins by dropping whatever selection it may
        // have.
        app.clearSelection();
        sim.reset();
        app.homeSelected();
        QCOMPARE(app.statusText(), QStringLiteral("请先勾选设备"));
        const QStringList ids = firstIds(app, 3);
        for (const QString& id : ids)
            app.toggleSelect(id);
        // An id that is not in the model does not join the selection: the status further down
        // still counts 3 devices.
        app.toggleSelect(QStringLiteral("unknown-id"));
        QCOMPARE(app.targetIds(QString(), false), app.deviceModel()->selectedIds());
        // An id that is given outright takes the place of the selection, even while three devices
        // are selected.
        QCOMPARE(app.targetIds(QStringLiteral("x"), false), QStringList{QStringLiteral("x")});
        app.homeSelected();
        QCOMPARE(app.statusText(), QStringLiteral("已对 3 台发 Home"));
        // homeSelected() sends one request per device, whereas runCtrl() puts a whole batch into
        // one. The status text is set at once but the requests arrive later, so this check has to
        // retry.
        QTRY_COMPARE(sim.requests(QStringLiteral("device.home.json")).size(), 3);
        // Each request names a single device, so its ids field has no comma to split at.
        for (const QJsonValue& r : sim.requests(QStringLiteral("device.home.json")))
            QCOMPARE(kvtest::recordedForm(r.toObject()).first().second.split(QLatin1Char(',')).size(), 1);
        app.selectAllDevices();
        QCOMPARE(app.statusText(), QStringLiteral("已全选 %1 台").arg(app.deviceModel()->rowCount()));
        // Leaves the shared controller without a selection.
        app.clearSelection();
    }
};

QTEST_MAIN(TestDeviceCommands)
#include "tst_device_commands.moc"
