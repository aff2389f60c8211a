// The staff's device operations driven through AppController against kv-sim: swaps, probes, network
// lookups and pool states, what each sends, what it refuses to send and what the reload shows.
#include "app/AppController.h"
#include "recorded_request.h"
#include "signed_in_controller.h"
#include "sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

namespace {

using Fields = kvtest::RecordedFields;

// Rows written "id:holder": an empty holder is an idle device, a blank one a lease without a name.
QList<DeviceRow> craftedRows(const QStringList& specs)
{
    // Examples: "1:" gives an idle device 1, "1: " a leased one whose holder is a single blank,
    // and "2:bob " a holder with its trailing blank kept. leaseIdle tests for an empty text and
    // does not trim, which is what tells the first two apart.
    QList<DeviceRow> rows;
    for (const QString& spec : specs) {
        DeviceRow row;
        row.deviceId = spec.section(QLatin1Char(':'), 0, 0);
        row.name = row.deviceId;
        // With no end given, section() takes everything after the first colon.
        row.holder = spec.section(QLatin1Char(':'), 1);
        row.leaseIdle = row.holder.isEmpty();
        rows << row;
    }
    return rows;
}

// Clearing comes first because a selection can outlive a reload, as probeShowsAfterTheReload
// checks. Ids left from an earlier test would otherwise join the next operation.
void selectOnly(AppController& app, const QStringList& ids)
{
    app.deviceModel()->clearSelection();
    for (const QString& id : ids)
        app.deviceModel()->setSelected(id, true);
}

// Takes its list by value and sorts the copy, so id lists can be compared without regard to order.
QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

}  // namespace

// The slots run in declaration order against one simulator, and swaps and pool states change it
// for good: randomSwap really takes two of alice's devices. So tests pick devices by their current
// state, through leasedOf and idleDevices, and reload first. Selections, crafted rows and fault
// rules carry over as well unless they are cleared.
class TestStaffDeviceOps : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("alice-pw")},
                                  {QStringLiteral("bob"), QStringLiteral("bob-pw")}},
                    .devices = 120}};
    // Destroyed before sim, since they are declared after it.
    std::unique_ptr<AppController> staff, alice;
    // A token fetched apart from the staff controller's login, used by simRecords to ask the
    // simulator directly.
    QString staffToken;

    // Returns the readiness test that initTestCase hands to signedInController: a status text
    // mentioning 台设备.
    static auto listed()
    {
        return [](const AppController& app) { return app.statusText().contains(QStringLiteral("台设备")); };
    }

    // Reloads the list; the swap refusals leave crafted rows in the models.
    static void reload(AppController& app)
    {
        // A failed QVERIFY returns from this helper and not from the calling test, which carries
        // on although it is already marked as failed.
        app.refreshDevices();
        QVERIFY(
            QTest::qWaitFor([&] { return !app.busy() && app.statusText().contains(QStringLiteral("台设备")); }, 10000));
    }

    // kv-sim's own record of each device (the shell does not keep the model).
    QHash<QString, QJsonObject> simRecords()
    {
        const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + staffToken.toUtf8()},
                                                        {"token", staffToken.toUtf8()}};
        // One page of 1000 is asked for, well above the 120 devices, so there is no paging loop.
        const SimProcess::Reply r = SimProcess::post(sim.adminBase() + "/ops.device.list.json", "page=1&pagesize=1000",
                                                     "application/x-www-form-urlencoded", auth);
        QHash<QString, QJsonObject> records;
        // devId is a number in the JSON. It is turned into text so that the keys match the ids of
        // the device model.
        for (const QJsonValue& v :
             r.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("list")).toArray())
            records.insert(QString::number(v.toObject().value(QStringLiteral("devId")).toInteger()), v.toObject());
        return records;
    }

    // Leased devices of holder whose model kv-sim still has idle devices of, at most n of them.
    QStringList leasedOf(const QString& holder, int n)
    {
        // A random swap needs a spare of the same model for each device going out. The idle
        // devices are therefore counted per model first, leaving out those under repair (维修中),
        // which a swap may not hand out.
        const QHash<QString, QJsonObject> records = simRecords();
        QHash<QString, int> idleOfModel;
        // Iterating a QHash this way yields its values, here the device records.
        for (const QJsonObject& r : records)
            if (r.value(QStringLiteral("ToUser")).toString().isEmpty()
                && r.value(QStringLiteral("OpsStateLabel")).toString() != QStringLiteral("维修中"))
                ++idleOfModel[r.value(QStringLiteral("name")).toString()];
        QStringList ids;
        const DeviceListModel& model = *staff->deviceModel();
        // Walks the staff's list, so that list must be fresh: the callers reload it beforehand.
        for (int row = 0; row < model.rowCount() && ids.size() < n; ++row) {
            const QString id = model.idAt(row);
            // Asking for n spares of the model covers the worst case. With n = 2, both leases
            // found may be of one model, and then two idle devices of that model are needed. A
            // device without a record yields an empty model name.
            if (!model.leaseIdleAt(row) && model.holderAt(row) == holder
                && idleOfModel.value(records.value(id).value(QStringLiteral("name")).toString()) >= n)
                ids << id;
        }
        // May hold fewer than n ids, so callers check the size before they use them.
        return ids;
    }

    // Idle devices of the pool that a swap may hand out (none under repair).
    QStringList idleDevices(int n)
    {
        QStringList ids;
        const DeviceListModel& model = *staff->deviceModel();
        for (int row = 0; row < model.rowCount() && ids.size() < n; ++row)
            if (model.leaseIdleAt(row) && model.rowAt(row).status != QStringLiteral("维修中"))
                ids << model.idAt(row);
        return ids;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        staff = kvtest::signedInController(sim, QStringLiteral("ops"), QStringLiteral("staff-pw"), listed());
        alice = kvtest::signedInController(sim, QStringLiteral("alice"), QStringLiteral("alice-pw"), listed());
        // Either pointer is null if its sign-in failed. Stopping here keeps the test slots from
        // running at all.
        QVERIFY(staff && alice);
        QCOMPARE(alice->role(), QStringLiteral("user"));
        staffToken = sim.staffToken(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(!staffToken.isEmpty());
    }

    void swapRefusals_data()
    {
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("randomSame");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("toast");

        // Shared by the rows in which the leased devices do not belong to one named customer.
        const QString oneCustomer = QStringLiteral("一次只能换同一客户的在租设备");
        // Shared by the targeted rows, whether the fault is the number of devices or the incoming
        // id.
        const QString oneIncoming = QStringLiteral("指定换入一次只能一台，并填写空闲设备号");
        // The selection would do for a swap, so it is the role that decides.
        QTest::newRow("customer role") << true << QStringList{"1:alice"} << true << QString()
                                       << QStringLiteral("指定换机仅运维可用");
        // Idle devices alone leave nothing to swap out.
        QTest::newRow("no leased device")
            << false << QStringList{"1:", "2:"} << true << QString() << QStringLiteral("先勾选在租设备");
        // A blank holder cannot be sent as the user of the swap, so this lease gets the same
        // answer as two different customers.
        QTest::newRow("a lease without holder")
            << false << QStringList{"1: ", "2:"} << true << QString() << oneCustomer;
        QTest::newRow("two customers") << false << QStringList{"1:alice", "2:bob "} << true << QString() << oneCustomer;
        // One incoming device cannot replace two.
        QTest::newRow("targeted with two devices")
            << false << QStringList{"1:alice", "2:alice"} << false << QStringLiteral("3") << oneIncoming;
        // An incoming id has to be a number.
        QTest::newRow("targeted abc") << false << QStringList{"1:alice"} << false << QStringLiteral("abc")
                                      << oneIncoming;
        // Zero is refused too, even though it parses as a number once trimmed.
        QTest::newRow("targeted 0") << false << QStringList{"1:alice"} << false << QStringLiteral(" 0 ") << oneIncoming;
        // The idle device 2 does not count as a second outgoing one, so the blank incoming id is
        // what is left to refuse.
        QTest::newRow("targeted empty") << false << QStringList{"1:alice", "2:"} << false << QStringLiteral("  ")
                                        << oneIncoming;
    }

    void swapRefusals()
    {
        QFETCH(bool, customer);
        QFETCH(QStringList, rows);
        QFETCH(bool, randomSame);
        QFETCH(QString, incoming);
        QFETCH(QString, toast);

        AppController& app = customer ? *alice : *staff;
        const QList<DeviceRow> crafted = craftedRows(rows);
        // Puts the rows straight into the shell's model, which allows cases such as a lease
        // without a holder. The simulator knows nothing of them, so later tests reload.
        app.deviceModel()->setDevices(crafted);
        QStringList all;
        for (const DeviceRow& r : crafted)
            all << r.deviceId;
        selectOnly(app, all);
        QVERIFY(sim.reset());
        QSignalSpy toasts(&app, &AppController::toastChanged);
        app.adminSwitch(randomSame, incoming);
        // Nothing is awaited between the call and this check: the refusal has to be raised inside
        // adminSwitch itself, and just once.
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(app.toast(), toast);
        QVERIFY(!app.busy());
        // The selection stays, so the user can correct the input and try again.
        QCOMPARE(sorted(app.deviceModel()->selectedIds()), sorted(all));
        QCOMPARE(sim.requests(QStringLiteral("apiphone.multswitch.json")).size(), 0);
    }

    // A random swap of two of alice's leases, with an idle device selected too: only the leased ids
    // go, and alice holds two other devices of the same models after the reload.
    void randomSwap()
    {
        // Replaces the crafted rows that swapRefusals left in the staff's model.
        reload(*staff);
        const QStringList outgoing = leasedOf(QStringLiteral("alice"), 2);
        QCOMPARE(outgoing.size(), 2);
        // Taken before the swap: the old holders tell which devices are new to alice, and the old
        // model names are compared at the end.
        const QHash<QString, QJsonObject> before = simRecords();
        // The idle device must be filtered out by adminSwitch; the form below lists the outgoing
        // ids alone.
        selectOnly(*staff, outgoing + idleDevices(1));
        QVERIFY(sim.reset());
        // For a random swap the incoming text has no effect, and nothing of "ignored" appears in
        // the form.
        QCOMPARE(kvtest::toastAfter(*staff, [&] { staff->adminSwitch(true, QStringLiteral("ignored")); }),
                 QStringLiteral("已随机换同型号 · 2 台"));
        const QJsonArray sent = sim.requests(QStringLiteral("apiphone.multswitch.json"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(kvtest::recordedForm(sent.first()),
                 (Fields{{"user", "alice"}, {"oids", outgoing.join(u',')}, {"mode", "same_cate"}}));
        // Success clears the selection. A refused swap keeps it, as swapRefusedByTheBackend shows.
        QCOMPARE(staff->deviceModel()->selectedIds(), QStringList());
        // The toast comes before the staff's list is reloaded, so the row is polled until it turns
        // idle.
        QTRY_VERIFY(staff->deviceModel()->leaseIdleAt(staff->deviceModel()->indexOfId(outgoing.first())));

        reload(*alice);
        const QHash<QString, QJsonObject> after = simRecords();
        QStringList gained, modelsGained, modelsGone;
        for (int row = 0; row < alice->deviceModel()->rowCount(); ++row) {
            const QString id = alice->deviceModel()->idAt(row);
            // A device in alice's list that had no holder before the swap is one she has just
            // gained.
            if (before.value(id).value(QStringLiteral("ToUser")).toString().isEmpty()) {
                gained << id;
                modelsGained << after.value(id).value(QStringLiteral("name")).toString();
            }
            QVERIFY(!outgoing.contains(id));
        }
        for (const QString& id : outgoing)
            modelsGone << before.value(id).value(QStringLiteral("name")).toString();
        QCOMPARE(gained.size(), 2);
        // Compared as sorted lists, so repeats count: if two devices of one model went out, two of
        // that model must have come in.
        QCOMPARE(sorted(modelsGained), sorted(modelsGone));
    }

    void targetedSwap()
    {
        reload(*staff);
        const QStringList outgoing = leasedOf(QStringLiteral("alice"), 1);
        const QStringList idle = idleDevices(1);
        QVERIFY(!outgoing.isEmpty() && !idle.isEmpty());
        selectOnly(*staff, outgoing);
        QVERIFY(sim.reset());
        // The incoming id is passed with blanks around it and must be trimmed in both the toast
        // and the request.
        QCOMPARE(
            kvtest::toastAfter(*staff, [&] { staff->adminSwitch(false, QStringLiteral(" %1 ").arg(idle.first())); }),
            QStringLiteral("已换到 %1").arg(idle.first()));
        // A targeted swap sends the incoming id as cids and has no mode field, where the random
        // one sends mode and no cids.
        QCOMPARE(kvtest::recordedForm(sim.requests(QStringLiteral("apiphone.multswitch.json")).first()),
                 (Fields{{"user", "alice"}, {"oids", outgoing.first()}, {"cids", idle.first()}}));
        QCOMPARE(staff->deviceModel()->selectedIds(), QStringList());
        const DeviceListModel& model = *staff->deviceModel();
        QTRY_COMPARE(model.holderAt(model.indexOfId(idle.first())), QStringLiteral("alice"));
        // Needs no polling, because the reload that brought the new holder also brought this row.
        QVERIFY(model.leaseIdleAt(model.indexOfId(outgoing.first())));
        reload(*alice);
        QVERIFY(alice->deviceModel()->indexOfId(idle.first()) >= 0);
        QCOMPARE(alice->deviceModel()->indexOfId(outgoing.first()), -1);
    }

    // A refused swap keeps the selection and starts no reload.
    void swapRefusedByTheBackend_data()
    {
        // The rows cover two sources of refusal: an injected error reply, and the simulator's own
        // check of the incoming device.
        QTest::addColumn<bool>("faultRule");  // else a targeted swap to a leased device
        QTest::addColumn<QString>("toast");
        QTest::newRow("fault rule with a msg") << true << QStringLiteral("客户设备锁定中");
        QTest::newRow("incoming device leased") << false << QStringLiteral("不是可换入的空闲设备");
    }

    void swapRefusedByTheBackend()
    {
        QFETCH(bool, faultRule);
        QFETCH(QString, toast);

        reload(*staff);
        const QStringList outgoing = leasedOf(QStringLiteral("bob"), 1);
        // Held by alice, so it is a valid number that passes the shell's checks but is not idle.
        // The refusal has to come from the simulator.
        const QStringList taken = leasedOf(QStringLiteral("alice"), 1);
        QVERIFY(!outgoing.isEmpty() && !taken.isEmpty());
        selectOnly(*staff, outgoing);
        QVERIFY(sim.reset());
        // The injected msg is the text expected in the toast, which shows that the backend's
        // message reaches the user.
        if (faultRule)
            QVERIFY(sim.addFault({{"route", "apiphone.multswitch.json"}, {"code", 500}, {"msg", toast}}));
        // faultRule doubles as randomSame: true asks for a random swap without an incoming id,
        // false for a targeted one to the device alice holds.
        const QString got =
            kvtest::toastAfter(*staff, [&] { staff->adminSwitch(faultRule, faultRule ? QString() : taken.first()); });
        QVERIFY2(got.contains(toast), qPrintable(got));
        QCOMPARE(staff->deviceModel()->selectedIds(), outgoing);
        // One request went out and was not repeated. The next check finds no device list call, so
        // the refusal set off no reload.
        QCOMPARE(sim.requests(QStringLiteral("apiphone.multswitch.json")).size(), 1);
        QCOMPARE(sim.requests(QStringLiteral("ops.device.list.json")).size(), 0);
        // Leaves no fault rule behind for the tests that follow.
        QVERIFY(sim.reset());
    }

    // Refusals of the probe, the network query and the pool states: what each says, and that nothing
    // is sent.
    void refusals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("account");  // "staff", "customer" or "none"
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("toast");  // empty: none
        QTest::addColumn<QString>("status");  // empty: unchanged

        QTest::newRow("probe, nothing selected") << "probe"
                                                 << "staff" << false << QStringLiteral("请先勾选设备") << QString();
        // Without a session the three operations differ: the probe says nothing at all, while the
        // network query below writes 未登录 to the status text and raises no toast.
        QTest::newRow("probe, no session is silent") << "probe"
                                                     << "none" << true << QString() << QString();
        QTest::newRow("probe, customer") << "probe"
                                         << "customer" << true << QStringLiteral("探测仅运维台（员工账号）")
                                         << QString();
        QTest::newRow("network, nothing selected") << "network"
                                                   << "staff" << false << QStringLiteral("请先勾选设备") << QString();
        QTest::newRow("network, no session") << "network"
                                             << "none" << true << QString() << QStringLiteral("未登录");
        QTest::newRow("network, customer")
            << "network"
            << "customer" << true << QStringLiteral("网络查询请用运维台（员工账号）") << QString();
        // The pool state call returns silently on an empty selection, where the probe and the
        // network query ask the user to select devices.
        QTest::newRow("ops state, nothing selected") << "ops"
                                                     << "staff" << false << QString() << QString();
    }

    void refusals()
    {
        QFETCH(QString, operation);
        QFETCH(QString, account);
        QFETCH(bool, selected);
        QFETCH(QString, toast);
        QFETCH(QString, status);

        // Declared at this level because app refers to it until the end of the test.
        std::unique_ptr<AppController> signedOut;
        if (account == QLatin1String("none")) {
            // This controller never logs in. It gets crafted rows so that there is a device to
            // select and the missing session is what decides.
            signedOut = std::make_unique<AppController>();
            signedOut->deviceModel()->setDevices(craftedRows({"7:", "8:alice"}));
        }
        AppController& app = signedOut ? *signedOut : account == QLatin1String("staff") ? *staff : *alice;
        // A signed-out controller has no list to load, and reload() would fail while waiting for
        // the device count.
        if (!signedOut)
            reload(app);
        const QString route = operation == QLatin1String("probe") ? QStringLiteral("ops.device_probe.recheck.json")
            : operation == QLatin1String("network")               ? QStringLiteral("ops.device.network.json")
                                                                  : QStringLiteral("apiphone.opsstate.json");
        selectOnly(app, selected ? QStringList{app.deviceModel()->idAt(0)} : QStringList());
        // Read after the reload and just before the call, so that a row with an empty status can
        // check that the text was left alone.
        const QString statusBefore = app.statusText();
        QVERIFY(sim.reset());
        QSignalSpy toasts(&app, &AppController::toastChanged);
        if (operation == QLatin1String("probe"))
            app.probeRecheckSelected();
        else if (operation == QLatin1String("network"))
            app.queryNetworkSelected();
        else
            app.setOpsStateSelected(40);
        // Counted directly after the call, without waiting, so the refusals have to be
        // synchronous.
        QCOMPARE(toasts.count(), toast.isEmpty() ? 0 : 1);
        if (!toast.isEmpty())
            QCOMPARE(app.toast(), toast);
        QCOMPARE(app.statusText(), status.isEmpty() ? statusBefore : status);
        QVERIFY(!app.busy());
        QCOMPARE(sim.requests(route).size(), 0);
    }

    // The network line from the first row of the reply; kv-sim's own rows when no data is given.
    void networkLines_data()
    {
        QTest::addColumn<QByteArray>("data");  // JSON; empty: kv-sim answers itself
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("status");

        // The second row of the reply is ignored. The lowercase ip is accepted, and Domain and
        // Port are joined as relay:8443.
        QTest::newRow("ip with Domain and Port")
            << QByteArray(R"([{"ip":"10.0.0.8","Domain":"relay","Port":8443},{"Ip":"10.0.0.9"}])")
            << QStringLiteral("网络 · 10.0.0.8 · relay:8443") << QStringLiteral("网络已查询");
        // A Port without a Domain keeps its colon, and the missing IP leaves no empty part in the
        // line.
        QTest::newRow("Port only") << QByteArray(R"([{"Port":8443}])") << QStringLiteral("网络 · :8443")
                                   << QStringLiteral("网络已查询");
        // An empty Ip is skipped, and a Port given as text does not count as a port. With nothing
        // to show from the first row, the line falls back to the number of rows, 3.
        QTest::newRow("none of the three in three rows")
            << QByteArray(R"([{"Ip":"","Port":"8443"},{},{}])") << QStringLiteral("网络 · 3 条")
            << QStringLiteral("网络已查询");
        // A numeric IP is shown as text, and a Domain without a Port stands alone with no colon.
        QTest::newRow("IP as a number and Domain alone")
            << QByteArray(R"([{"IP":7,"Domain":"edge"}])") << QStringLiteral("网络 · 7 · edge")
            << QStringLiteral("网络已查询");
        // The 2 is the number of devices asked about, not of rows received. An empty array and
        // null get the same toast, and the status text stays as it was.
        QTest::newRow("empty reply") << QByteArray("[]") << QStringLiteral("网络查询：无数据 · 2 台") << QString();
        QTest::newRow("no data") << QByteArray("null") << QStringLiteral("网络查询：无数据 · 2 台") << QString();
        // Without a fault rule the simulator makes up the address, so the empty toast here selects
        // the pattern check below.
        QTest::newRow("kv-sim's endpoint") << QByteArray() << QString() << QStringLiteral("网络已查询");
    }

    void networkLines()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, toast);
        QFETCH(QString, status);

        reload(*staff);
        const QStringList ids = idleDevices(2);
        selectOnly(*staff, ids);
        // A marker the controller would not write by itself, so an unchanged status can be told
        // from a rewritten one.
        staff->setStatusText(QStringLiteral("—"));
        QVERIFY(sim.reset());
        // fromJson accepts just an array or an object at the top level, so a bare null would not
        // parse. Wrapping the data in brackets and taking the first element lets null and the
        // arrays pass the same way.
        if (!data.isEmpty())
            QVERIFY(sim.addFault({{"route", "ops.device.network.json"},
                                  {"data", QJsonDocument::fromJson("[" + data + "]").array().first()}}));
        const QString got = kvtest::toastAfter(*staff, [&] { staff->queryNetworkSelected(); });
        // The generated address varies. The pattern fixes its shape: an IP starting with 10, then
        // a host under edge.kv-sim, then a port.
        if (toast.isEmpty())
            QVERIFY2(QRegularExpression(QStringLiteral("^网络 · 10(\\.\\d+){3} · [a-z0-9]+\\.edge\\.kv-sim:\\d+$"))
                         .match(got)
                         .hasMatch(),
                     qPrintable(got));
        else
            QCOMPARE(got, toast);
        QCOMPARE(staff->statusText(), status.isEmpty() ? QStringLiteral("—") : status);
        // The selected ids go out in one request, joined by commas.
        QCOMPARE(kvtest::recordedForm(sim.requests(QStringLiteral("ops.device.network.json")).first()),
                 (Fields{{"ids", ids.join(u',')}}));
        QVERIFY(sim.reset());
    }

    // A probe of a device kv-sim found offline: the fields sent, and the severity the reload shows.
    void probeShowsAfterTheReload()
    {
        reload(*staff);
        const DeviceListModel& model = *staff->deviceModel();
        QStringList offline;
        for (int row = 0; row < model.rowCount() && offline.size() < 2; ++row)
            if (QStringList{"掉线", "严重", "重大"}.contains(model.rowAt(row).probeSeverity))
                offline << model.idAt(row);
        // The simulator must have at least two devices with one of these three severities, or
        // there is nothing to recheck.
        QCOMPARE(offline.size(), 2);
        selectOnly(*staff, offline);
        QVERIFY(sim.reset());
        // Attached before the call, so the toast cannot slip past the wait below.
        QSignalSpy toast(staff.get(), &AppController::toastChanged);
        staff->probeRecheckSelected();
        // The probe marks the controller busy before it returns; setting a pool state does not, as
        // opsStates checks.
        QVERIFY(staff->busy());
        QVERIFY(toast.wait(10000));
        QCOMPARE(staff->toast(), QStringLiteral("探测已下发 · 2 台"));
        const QString joined = offline.join(u',');
        // The same joined list is sent under three field names.
        QCOMPARE(kvtest::recordedForm(sim.requests(QStringLiteral("ops.device_probe.recheck.json")).first()),
                 (Fields{{"ids", joined}, {"id", joined}, {"sbids", joined}}));
        // The toast just confirms that the probe was sent. The new severity comes with the reload,
        // and the row is looked up again on each poll.
        for (const QString& id : offline)
            QTRY_COMPARE(model.rowAt(model.indexOfId(id)).probeSeverity, QStringLiteral("正常"));
        // Unlike a swap, a probe keeps the selection across the reload.
        QCOMPARE(sorted(model.selectedIds()), sorted(offline));
    }

    void opsStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("fakeSuccess");  // kv-sim knows only the four states
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("label");  // what the reload shows; empty: unchanged

        QTest::newRow("10 new") << 10 << false << QStringLiteral("已标为新机") << QStringLiteral("新机");
        QTest::newRow("20 recycled") << 20 << false << QStringLiteral("已回收") << QStringLiteral("回收");
        QTest::newRow("30 repair") << 30 << false << QStringLiteral("已转入维修") << QStringLiteral("维修中");
        QTest::newRow("40 for sale") << 40 << false << QStringLiteral("已上架可售") << QStringLiteral("待售");
        // With a faked success, a code outside the four gets the same toast as 10. The simulator
        // did not apply it, so the devices keep their label.
        QTest::newRow("any other code") << 77 << true << QStringLiteral("已标为新机") << QString();
        // The same code without the fault rule reaches the simulator, whose refusal becomes the
        // toast.
        QTest::newRow("refused by kv-sim") << 77 << false << QStringLiteral("未知的运维状态") << QString();
    }

    void opsStates()
    {
        QFETCH(int, state);
        QFETCH(bool, fakeSuccess);
        QFETCH(QString, toast);
        QFETCH(QString, label);

        reload(*staff);
        // Picked afresh for each row. The two devices the repair row moves to 维修中 are passed over
        // by idleDevices, so the row after it works on two others.
        const QStringList ids = idleDevices(2);
        const DeviceListModel& model = *staff->deviceModel();
        // Kept for the rows without a label, which expect this status to be unchanged.
        const QString before = model.rowAt(model.indexOfId(ids.last())).status;
        selectOnly(*staff, ids);
        QVERIFY(sim.reset());
        // Answers with a null data and no error code, which the shell takes as success although no
        // state was changed.
        if (fakeSuccess)
            QVERIFY(sim.addFault({{"route", "apiphone.opsstate.json"}, {"data", QJsonValue()}}));
        QSignalSpy toasts(staff.get(), &AppController::toastChanged);
        staff->setOpsStateSelected(state);
        QVERIFY(!staff->busy());
        QVERIFY(toasts.wait(10000));
        QCOMPARE(staff->toast(), toast);
        // The ids go out as sbids alone, and the state number is sent unchanged, even an unknown
        // one like 77.
        QCOMPARE(kvtest::recordedForm(sim.requests(QStringLiteral("apiphone.opsstate.json")).first()),
                 (Fields{{"sbids", ids.join(u',')}, {"OpsState", QString::number(state)}}));
        if (!label.isEmpty()) {
            for (const QString& id : ids)
                QTRY_COMPARE(model.rowAt(model.indexOfId(id)).status, label);
        } else {
            QCOMPARE(model.rowAt(model.indexOfId(ids.last())).status, before);
        }
        // The selection is kept whether the state was set or refused.
        QCOMPARE(sorted(model.selectedIds()), sorted(ids));
        QVERIFY(sim.reset());
    }

    // Pool states check no role in the shell; kv-sim refuses a customer's.
    void customerStateRefusedByTheBackend()
    {
        reload(*alice);
        selectOnly(*alice, {alice->deviceModel()->idAt(0)});
        // Also clears the list calls of the reload above, so the zero count at the end covers the
        // time after the refusal.
        QVERIFY(sim.reset());
        QCOMPARE(kvtest::toastAfter(*alice, [&] { alice->setOpsStateSelected(20); }),
                 QStringLiteral("当前账号无权访问该接口"));
        // The one request shows that the shell let the call through, so the refusal is the
        // simulator's.
        QCOMPARE(sim.requests(QStringLiteral("apiphone.opsstate.json")).size(), 1);
        QCOMPARE(sim.requests(QStringLiteral("client/device_list")).size(), 0);
    }
};

// Creates a GUI or widgets application if the target links those Qt modules, unlike the guiless
// main of the sharing tests.
QTEST_MAIN(TestStaffDeviceOps)
#include "tst_staff_device_ops.moc"
