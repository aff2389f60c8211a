// Folders, work groups, names, loans and transfers end to end: two customers and a staff account
// driving controllers against kv-sim, each change followed by the reloads that show it.
#include "app/AppController.h"
#include "recorded_request.h"
#include "signed_in_controller.h"
#include "sim_process.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using kvtest::SimProcess;

namespace {

using Fields = kvtest::RecordedFields;

// Method and route of each business request, in the order kv-sim took them.
QStringList routesOf(const QJsonArray& requests)
{
    QStringList routes;
    for (const QJsonValue& r : requests) {
        // Entries with an empty route are dropped, so the lists compared below name routed calls
        // alone. A kept entry reads like "POST client/group".
        const QJsonObject o = r.toObject();
        if (!o.value(QStringLiteral("route")).toString().isEmpty())
            routes << o.value(QStringLiteral("method")).toString() + u' ' + o.value(QStringLiteral("route")).toString();
    }
    return routes;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and they share one simulator
// whose data carries over: the device that transferMovesTheDevice hands to bob is gone from
// alice's list for the slots after it. Tests therefore look their device up at their start and
// keep no id from one slot to the next.
class TestFleetSharing : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("alice-pw")},
                                  {QStringLiteral("bob"), QStringLiteral("bob-pw")}},
                    .devices = 80}};
    // Null until initTestCase fills them. Being declared after sim, they are destroyed before it.
    std::unique_ptr<AppController> alice, bob, staff;

    // Reports failure as null because QVERIFY expands to a bare return, which does not compile in
    // a function with a result. initTestCase checks the pointers instead.
    std::unique_ptr<AppController> signedIn(const QString& user, const QString& pass)
    {
        auto app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(sim.adminBase());
        app->setUsername(user);
        app->login(pass);
        // Spins the event loop until the status text mentions 台设备 ("devices"), for up to 15
        // seconds. On a timeout the half-signed-in controller is destroyed on return.
        if (!QTest::qWaitFor([&] { return app->statusText().contains(QStringLiteral("台设备")); }, 15000))
            return nullptr;
        return app;
    }

    static void reload(AppController& app)
    {
        // Blocks until the controller is no longer busy, so a caller can read the model straight
        // afterwards without polling.
        app.refreshDevices();
        QTest::qWaitFor([&] { return !app.busy(); }, 10000);
    }

    // A device alice holds, lends to nobody and leases for at least two more days.
    QString aliceOwnDevice(int skip = 0)
    {
        DeviceListModel& model = *alice->deviceModel();
        // The two-day margin leaves room for the 24-hour loans made below, which would otherwise
        // be refused for running past the lease.
        const QDateTime soon = QDateTime::currentDateTimeUtc().addDays(2);
        for (int row = 0; row < model.rowCount(); ++row) {
            const DeviceRow r = model.rowAt(row);
            // In a customer's list the status of a leased device is the end of its lease as text.
            // Other texts fail to parse and give an invalid date, which drops the row.
            const QDateTime end = QDateTime::fromString(r.status, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // The parsed time counts as local, so its date and time are rebuilt as UTC before the
            // comparison. skip-- stands last in the chain and is reached just for rows that pass
            // the other tests: with skip 2 the first two matches take it to 1 and 0, and the third
            // is returned.
            if (!r.isShared && r.authPeer.isEmpty() && end.isValid()
                && QDateTime(end.date(), end.time(), QTimeZone::utc()) > soon && skip-- == 0)
                return r.deviceId;
        }
        // Empty when fewer than skip + 1 rows match.
        return {};
    }

private slots:
    // A failure here makes Qt Test skip the test slots, so they can use the three controllers
    // without a null check.
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        alice = signedIn(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        bob = signedIn(QStringLiteral("bob"), QStringLiteral("bob-pw"));
        staff = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(alice && bob && staff);
        QCOMPARE(alice->role(), QStringLiteral("user"));
    }

    void lendGiveBackAndTakeBack()
    {
        const QString id = aliceOwnDevice();
        QVERIFY(!id.isEmpty());
        // Empties the request record, so the counts below start with this loan.
        sim.reset();
        // The blanks around bob must be gone from the form checked below.
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->authorizeDevice(id, QStringLiteral(" bob "), 24); }),
                 QStringLiteral("已授权"));
        const QJsonArray lent = sim.requests(QStringLiteral("user/authto"));
        QCOMPARE(lent.size(), 1);
        // The device id goes out twice, as ids and as sbids, and the 24 passed in becomes val.
        QCOMPARE(kvtest::recordedForm(lent.first()),
                 (Fields{{"ids", id}, {"sbids", id}, {"user", "bob"}, {"dty", "4"}, {"val", "24"}, {"agree", "1"}}));
        // The toast can arrive before alice's list has been reloaded, hence the polling. Bob's
        // controller is a separate session and is reloaded explicitly.
        QTRY_COMPARE(alice->authPeerOf(id), QStringLiteral("bob"));
        reload(*bob);
        QVERIFY(bob->isSharedOf(id));
        QCOMPARE(bob->authPeerOf(id), QStringLiteral("alice"));

        // With true the borrower gives the device back; without it, further down, the owner takes
        // it back. The toasts differ accordingly.
        QCOMPARE(kvtest::toastAfter(*bob, [&] { bob->revokeDeviceAuth(id, true); }), QStringLiteral("已退回授权"));
        QTRY_COMPARE(bob->deviceModel()->indexOfId(id), -1);
        reload(*alice);
        QCOMPARE(alice->authPeerOf(id), QString());

        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->authorizeDevice(id, QStringLiteral("bob"), 24); }),
                 QStringLiteral("已授权"));
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->revokeDeviceAuth(id); }), QStringLiteral("已收回授权"));
        // Two loans have ended since the reset, yet this route counts one call: bob's return went
        // out by a different route.
        QCOMPARE(sim.requests(QStringLiteral("user/authback")).size(), 1);
        QTRY_COMPARE(alice->authPeerOf(id), QString());
        reload(*bob);
        QCOMPARE(bob->deviceModel()->indexOfId(id), -1);
    }

    void loanPastTheLeaseIsRefused()
    {
        const QString id = aliceOwnDevice();
        // 24 * 365 * 2 is 17520, two years when counted in hours, which is beyond the lease.
        const QString toast =
            kvtest::toastAfter(*alice, [&] { alice->authorizeDevice(id, QStringLiteral("bob"), 24 * 365 * 2); });
        QVERIFY2(toast.contains(QStringLiteral("超过租期")), qPrintable(toast));
        QCOMPARE(alice->authPeerOf(id), QString());
    }

    void transferMovesTheDevice()
    {
        // Takes the second match and leaves the first one with alice.
        const QString id = aliceOwnDevice(1);
        QVERIFY(!id.isEmpty());
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->moveDevice(id, QStringLiteral("bob")); }),
                 QStringLiteral("已移机"));
        QTRY_COMPARE(alice->deviceModel()->indexOfId(id), -1);
        reload(*bob);
        QVERIFY(bob->deviceModel()->indexOfId(id) >= 0);
        // Unlike a loan, a transferred device is bob's own and does not show as shared.
        QVERIFY(!bob->isSharedOf(id));
    }

    void namesAndRemarksShowAfterTheReload()
    {
        const QString id = aliceOwnDevice(2);
        // One call serves both roles: for alice it sets the device name, trimmed of blanks, and
        // for staff further down a remark, each with its own toast.
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->setDeviceRemark(id, QStringLiteral(" 客服一号 ")); }),
                 QStringLiteral("设备名已更新"));
        // The row is looked up again on each poll, since a reload may change its position.
        QTRY_COMPARE(alice->deviceModel()->nameAt(alice->deviceModel()->indexOfId(id)), QStringLiteral("客服一号"));
        QCOMPARE(kvtest::toastAfter(*staff, [&] { staff->setDeviceRemark(id, QStringLiteral("待检")); }),
                 QStringLiteral("备注已更新"));
        QTRY_COMPARE(staff->deviceModel()->nameAt(staff->deviceModel()->indexOfId(id)), QStringLiteral("待检"));
        // There is no reset in this test, so last() picks the staff's request, the newest one.
        QCOMPARE(kvtest::recordedForm(sim.requests(QStringLiteral("apiphone.setremark.json")).last()),
                 (Fields{{"ids", id}, {"remark", "待检"}}));
    }

    void folderFromCreationToDeletion()
    {
        const QString id = aliceOwnDevice();
        // Finds a folder's id by its label, or -1 when there is none, which is also how the
        // deletion is confirmed at the end.
        const auto folderId = [&](const QString& label) {
            for (const QVariant& row : alice->deviceGroups()) {
                if (row.toMap().value(QStringLiteral("label")) == label)
                    return row.toMap().value(QStringLiteral("id")).toInt();
            }
            return -1;
        };
        const auto folderOfDevice = [&] {
            return alice->deviceModel()->folderIdAt(alice->deviceModel()->indexOfId(id));
        };

        sim.reset();
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->createDeviceGroup(QStringLiteral(" 测试夹 ")); }),
                 QStringLiteral("已新建分组"));
        QTRY_VERIFY(folderId(QStringLiteral("测试夹")) > 0);
        const int folder = folderId(QStringLiteral("测试夹"));
        // The list starts with an entry of id 0, which stands for devices in no folder. Created
        // folders have ids above 0.
        QCOMPARE(alice->deviceGroups().first().toMap().value(QStringLiteral("id")).toInt(), 0);
        // The folder list, then the device list, whose load asks for the folders once more.
        QTRY_COMPARE(
            routesOf(sim.requests()),
            (QStringList{"POST client/group", "GET client/group", "GET client/device_list", "GET client/group"}));

        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->renameDeviceGroup(folder, QStringLiteral("改名夹")); }),
                 QStringLiteral("已改名"));
        // The new label must lead to the old id: a rename keeps the folder and creates no second
        // one.
        QTRY_COMPARE(folderId(QStringLiteral("改名夹")), folder);

        // Drops the calls of the creation and the rename from the record; the folder itself
        // survives the reset.
        sim.reset();
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->moveDeviceGroup(id, folder); }), QStringLiteral("已更换分组"));
        QTRY_COMPARE(folderOfDevice(), folder);
        QTRY_COMPARE(
            routesOf(sim.requests()),
            (QStringList{"POST client/device_list", "GET client/device_list", "GET client/group", "GET client/group"}));
        // The route filter matches the POST and the GET of client/device_list alike. The POST came
        // first, so first() is the move.
        QCOMPARE(kvtest::recordedForm(sim.requests(QStringLiteral("client/device_list")).first()),
                 (Fields{{"groupId", QString::number(folder)},
                         {"groupid", QString::number(folder)},
                         {"devList", id},
                         {"devlist", id},
                         {"sbids", id}}));

        // Moving to 0 takes the device out of its folder, so the folder is empty of it when
        // deleted.
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->moveDeviceGroup(id, 0); }), QStringLiteral("已更换分组"));
        QTRY_COMPARE(folderOfDevice(), 0);
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->deleteDeviceGroup(folder); }),
                 QStringLiteral("已删除分组，设备回到未分组"));
        QTRY_COMPARE(folderId(QStringLiteral("改名夹")), -1);
    }

    void workGroupFilledWithIdleDevices()
    {
        // Returns an empty map when no group has the name, so callers can poll with isEmpty().
        const auto groupNamed = [&](const QString& name) {
            for (const QVariant& row : staff->opsGroups()) {
                if (row.toMap().value(QStringLiteral("name")) == name)
                    return row.toMap();
            }
            return QVariantMap();
        };
        const auto inbox =
            std::find_if(staff->opsGroups().cbegin(), staff->opsGroups().cend(),
                         [](const QVariant& row) { return row.toMap().value(QStringLiteral("kind")).toInt() == 0; });
        QVERIFY(inbox != staff->opsGroups().cend());

        QCOMPARE(kvtest::toastAfter(*staff, [&] { staff->createOpsGroup(QStringLiteral("夜班")); }),
                 QStringLiteral("已新建工作组"));
        QTRY_VERIFY(!groupNamed(QStringLiteral("夜班")).isEmpty());
        const int group = groupNamed(QStringLiteral("夜班")).value(QStringLiteral("id")).toInt();
        QCOMPARE(groupNamed(QStringLiteral("夜班")).value(QStringLiteral("count")).toInt(), 0);

        DeviceListModel& model = *staff->deviceModel();
        QStringList idle;
        for (int row = 0; row < model.rowCount() && idle.size() < 3; ++row) {
            if (model.leaseIdleAt(row))
                idle << model.idAt(row);
        }
        // Stops here if the pool ran short; the final count of 3 depends on it.
        QCOMPARE(idle.size(), 3);
        model.clearSelection();
        for (const QString& id : idle)
            model.setSelected(id, true);
        QCOMPARE(kvtest::toastAfter(*staff, [&] { staff->moveSelectedOpsGroup(group); }), QStringLiteral("已移动"));
        for (const QString& id : idle)
            QTRY_COMPARE(model.opsGroupAt(model.indexOfId(id)), group);
        // The group's count, 0 after creation, is polled apart from the device rows because it
        // comes from the group list.
        QTRY_COMPARE(groupNamed(QStringLiteral("夜班")).value(QStringLiteral("count")).toInt(), 3);
    }

    // Calls the endpoints directly with raw tokens, so it is the simulator's own role check that
    // answers: a customer's token on the staff side, then a staff token on the customer side.
    void eachRoleKeepsToItsRoutes()
    {
        const QString customer = sim.customerToken(QStringLiteral("alice"), QStringLiteral("alice-pw"));
        const QString member = sim.staffToken(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        const SimProcess::Reply groups =
            SimProcess::get(sim.adminBase() + QStringLiteral("/ops/group"), {{"token", customer.toUtf8()}});
        // A missing code reads as 0, so a reply without JSON fails here and does not pass for a
        // refusal.
        QVERIFY(groups.json.value(QStringLiteral("code")).toInt() != 0);
        QVERIFY(!groups.json.value(QStringLiteral("msg")).toString().isEmpty());
        const SimProcess::Reply folders =
            SimProcess::get(sim.userBase() + QStringLiteral("/client/group"), {{"token", member.toUtf8()}});
        QVERIFY(folders.json.value(QStringLiteral("code")).toInt() != 0);
        QVERIFY(!folders.json.value(QStringLiteral("msg")).toString().isEmpty());
    }
};

// Runs under a QCoreApplication, without a GUI. The moc include below is needed because a class
// with Q_OBJECT is defined in this .cpp.
QTEST_GUILESS_MAIN(TestFleetSharing)
#include "tst_fleet_sharing.moc"
