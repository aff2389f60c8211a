// The device menu and the confirmations of the wall page over a staff session on kv-sim, with real
// viewers for window sync: the menu's entries for leased and idle devices, single out against the
// selection with sync off and on, the work groups a move offers, the initialisation count and its
// accept, and closing without action.
#include "viewer_pids.h"
#include "wall_view.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <csignal>

using namespace kvtest;

namespace {

// Takes its argument by value, so the caller's list keeps its order. Selections and request ids
// are both passed through it before a comparison, which makes the tests check which devices are
// named and not in what order.
QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

// The ids field of every recorded request, in order.
QList<QStringList> recordedIds(const QJsonArray& requests)
{
    // A recorded request holds its form as an array of [name, value] pairs. A request without an
    // ids field adds nothing, so the size of the result counts ids fields and not requests. A
    // value of "12,7" comes out as the list 12, 7 in string order.
    QList<QStringList> out;
    for (const QJsonValue& r : requests)
        for (const QJsonValue& field : r.toObject().value(QStringLiteral("form")).toArray())
            if (field.toArray().at(0).toString() == QLatin1String("ids"))
                out << sorted(field.toArray().at(1).toString().split(QLatin1Char(',')));
    return out;
}

}  // namespace

// One simulator and one wall page serve the whole run, because starting and signing in is slow
// compared with a test. State therefore carries over from test to test, and init() puts back what
// the tests change: sync, viewers, selection, scope and the simulator's records.
class TestWallMenu : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 40}};
    // Null until initTestCase() has run. Being declared after sim, it is destroyed before it, so
    // the controller goes while the simulator object still exists.
    std::unique_ptr<WallView> wall;

    QObject* menu() const { return wall->deviceMenu(); }
    QStringList menuIds(const QString& sbid) { return wall->menuEntries(sbid); }
    void choose(const QString& sbid, const QString& entry) { wall->chooseMenu(sbid, entry); }

    // Positioners lay a just opened dialog out before the next frame: wait for one.
    bool settle()
    {
        // The spy is made before update() so that the frame asked for cannot be swapped unseen.
        // update() is needed because a scene with nothing to change draws no frames, and the wait
        // would run out. False after five seconds without a frame.
        QSignalSpy swapped(wall->view.get(), &QQuickWindow::frameSwapped);
        wall->view->update();
        return swapped.wait(5000);
    }

    // Clicks the button with that text inside an open dialog. The search starts at the dialog's
    // contentItem, as the dialog itself is handled as a plain QObject. QVERIFY returns from this
    // helper alone: after a failure here the calling test is marked failed but goes on with its
    // next line.
    void clickIn(QObject* popup, const QString& text)
    {
        // The click point is taken from the item's geometry, which is right only after the layout
        // has run.
        QVERIFY(settle());
        QQuickItem* chip = findText(popup->property("contentItem").value<QQuickItem*>(), text);
        QVERIFY2(chip, qPrintable(text));
        // Aims at the middle of the item in window coordinates: one of 80 by 30 with its corner at
        // (100, 200) is clicked at (140, 215).
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier,
                          chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
    }

    QStringList selection() const { return sorted(wall->devices()->selectedIds()); }

    // Ends the viewer processes of every listed device and waits until the controller has noticed.
    // Without that wait a later syncOver() could count a viewer that is on its way out.
    void closeViewers()
    {
        // Goes through all device rows, not just the ones a test has used, so viewers left by a
        // test that stopped halfway are ended too.
        for (int row = 0; row < wall->devices()->rowCount(); ++row)
            for (const qint64 pid : viewerPids(wall->devices()->idAt(row)))
                ::kill(pid_t(pid), SIGTERM);
        // The signal only asks a process to end. openCastCount() falls when the controller sees
        // the exit, which is what the next test depends on.
        QTRY_COMPARE_WITH_TIMEOUT(wall->app.openCastCount(), 0, 10000);
    }

    // Two real viewers open and window sync on.
    bool syncOver(const QString& a, const QString& b)
    {
        // Precondition: sync is off and neither device has a viewer, as init() leaves it.
        // toggleSync() flips the state, so with sync already on it would be switched off and the
        // result would be false.
        wall->app.openCast(a);
        wall->app.openCast(b);
        // Waits for exactly one process per device before the toggle, so both viewers are running
        // when sync starts.
        if (!QTest::qWaitFor([&] { return viewerPids(a).size() == 1 && viewerPids(b).size() == 1; }, 10000))
            return false;
        wall->app.toggleSync();
        return wall->app.syncOn();
    }

private slots:
    void initTestCase()
    {
        // Must come before show(), which loads the QML page that uses these types.
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        // The viewer program is taken from the directory in KV_BIN_DIR. It has to be set before
        // the first openCast().
        wall->app.setCastExe(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-pc-cast"));
        QVERIFY(wall->signIn(sim, QStringLiteral("ops"), QStringLiteral("staff-pw")));
        QVERIFY(wall->show());
        // The tests pick devices by position, up to idAt(3), so the wall's model has to be filled
        // before the first of them runs.
        QTRY_VERIFY(wall->wall()->rowCount() >= 6);
    }

    // Runs before every test and every data row. The warning filter lasts for one test function
    // only, so it is set here and not in initTestCase(). The order below matters: sync goes off
    // before the viewers are closed, and the simulator is reset last.
    void init()
    {
        // No entry, prompt or confirmation of the wall may make QML complain.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc:/|DelegateModel::)")));
        if (wall->app.syncOn())
            wall->app.toggleSync();
        closeViewers();
        wall->app.clearSelection();
        // Setting the property is followed by applyStaff, as in the tests that change the scope
        // and need the list to follow.
        wall->root()->setProperty("staffScope", QStringLiteral("leased"));
        QMetaObject::invokeMethod(wall->root(), "applyStaff");
        // Last, so that requests caused by the clean-up above do not count in the test. Both rows
        // of singleOut, for example, expect exactly one device.home request.
        sim.reset();
    }

    void staffEntries_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("entries");

        // Names in brackets are section headers, written the way menuEntries() returns them; the
        // others are entry ids. The lists are compared in order, so a moved entry fails as well as
        // a missing one.
        const QStringList common{"cast",   "[控制]",  "home",    "tasks", "reconnect", "reboot", "net",    "probe",
                                 "[机况]", "machine", "prefs",   "ini",   "anjian",    "[快捷]", "select", "copy",
                                 "snap",   "[应用]",  "install", "run",   "uninstall", "myapps", "[运维]"};
        QTest::newRow("leased") << "leased" << (common + QStringList{"remark"});
        // An idle device gets three more entries, placed between the last header and "remark".
        QTest::newRow("idle") << "idle" << (common + QStringList{"opssell", "opsrepair", "opsgroup", "remark"});
    }

    void staffEntries()
    {
        QFETCH(QString, scope);
        QFETCH(QStringList, entries);

        wall->root()->setProperty("staffScope", scope);
        // For the idle row the focus is the group of the first listed device; for the leased row
        // it is -1, no group.
        wall->root()->setProperty("focusOpsGroup",
                                  scope == QLatin1String("idle") ? wall->devices()->opsGroupAt(0) : -1);
        // The first device whose lease state matches, or an empty string when there is none. The
        // check below turns that into a failure instead of opening a menu for no device.
        const auto idleRow = [&](bool idle) {
            for (int row = 0; row < wall->devices()->rowCount(); ++row)
                if (wall->devices()->leaseIdleAt(row) == idle)
                    return wall->devices()->idAt(row);
            return QString();
        };
        const QString sbid = idleRow(scope == QLatin1String("idle"));
        QVERIFY(!sbid.isEmpty());
        QCOMPARE(menuIds(sbid), entries);
        // menuIds() leaves the menu open, so it is closed here for the next row.
        QMetaObject::invokeMethod(menu(), "close");
    }

    // "主页" from the menu singles the device out while sync is off and leaves the selection while it
    // is on, when the command also reaches the open viewers.
    void singleOut_data()
    {
        QTest::addColumn<bool>("sync");
        QTest::newRow("sync off") << false;
        QTest::newRow("sync on") << true;
    }

    void singleOut()
    {
        QFETCH(bool, sync);

        // Four different devices with one part each: a has the menu opened on it, b is ticked, c
        // and d get viewers when sync is on. That way the ids in the request show where each one
        // came from.
        const QString a = wall->idAt(0), b = wall->idAt(1), c = wall->idAt(2), d = wall->idAt(3);
        if (sync)
            QVERIFY(syncOver(c, d));
        wall->devices()->setSelected(b, true);
        choose(a, QStringLiteral("home"));
        // With sync off the selection moves from b to a; with sync on b stays ticked and a is not
        // added.
        QCOMPARE(selection(), sync ? QStringList{b} : QStringList{a});
        // The request goes out asynchronously, so its arrival is awaited before first() is read on
        // the next line.
        QTRY_COMPARE(recordedIds(sim.requests(QStringLiteral("device.home.json"))).size(), 1);
        // With sync on the command goes to the union of the menu's device, the ticked one and the
        // two with viewers; with sync off to a alone.
        QCOMPARE(recordedIds(sim.requests(QStringLiteral("device.home.json"))).first(),
                 sync ? sorted({a, b, c, d}) : QStringList{a});
        // "勾选/取消" only toggles, sync or not.
        choose(c, QStringLiteral("select"));
        // Continues from the selection checked above: {a} becomes {a, c} with sync off, {b}
        // becomes {b, c} with sync on. An open viewer does not make c count as ticked.
        QCOMPARE(selection(), sync ? sorted({b, c}) : sorted({a, c}));
    }

    // With window sync on, the count includes an open viewer that is not ticked, and the command
    // reaches exactly that many devices.
    void initialisationCountsWhatItReaches()
    {
        const QString b = wall->idAt(1), c = wall->idAt(2), d = wall->idAt(3);
        // Viewers on c and d, and only b ticked: one ticked device plus two viewers gives the 3 in
        // the text checked below.
        QVERIFY(syncOver(c, d));
        wall->devices()->setSelected(b, true);
        wall->root()->setProperty("initConfirmOpen", true);
        QObject* confirm = wall->root()->findChild<QObject*>(QStringLiteral("initConfirm"));
        QTRY_VERIFY(confirm->property("visible").toBool());
        QCOMPARE(confirm->findChild<QObject*>(QStringLiteral("confirmText"))->property("text").toString(),
                 QStringLiteral("对已选 3 台执行初始化？只打空闲测试机。"));
        clickIn(confirm, QStringLiteral("确认初始化"));
        QTRY_VERIFY(!confirm->property("visible").toBool());
        // The flag has to fall together with the dialog. If it stayed true, setting it to true the
        // next time would be no change and would not open anything.
        QVERIFY(!wall->root()->property("initConfirmOpen").toBool());
        // Comparing the whole list proves two things at once: a single request was sent, and it
        // names the three counted devices and no other.
        QTRY_COMPARE(recordedIds(sim.requests(QStringLiteral("device.init.json"))),
                     (QList<QStringList>{sorted({b, c, d})}));
    }

    void confirmationsCloseWithoutAction_data()
    {
        // "confirm" is the object name of the dialog, "flag" the property of the page that opens
        // it.
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("escape");
        QTest::newRow("initialisation, Escape") << "initConfirm"
                                                << "initConfirmOpen" << true;
        QTest::newRow("initialisation, press outside") << "initConfirm"
                                                       << "initConfirmOpen" << false;
        QTest::newRow("sale, Escape") << "sellConfirm"
                                      << "sellConfirmOpen" << true;
        QTest::newRow("sale, press outside") << "sellConfirm"
                                             << "sellConfirmOpen" << false;
    }

    void confirmationsCloseWithoutAction()
    {
        QFETCH(QString, confirm);
        QFETCH(QString, flag);
        QFETCH(bool, escape);

        // With a device ticked an action would have something to work on, so the empty request
        // records at the end carry meaning.
        wall->devices()->setSelected(wall->idAt(0), true);
        wall->root()->setProperty(flag.toLatin1(), true);
        QObject* popup = wall->root()->findChild<QObject*>(confirm);
        QTRY_VERIFY(popup->property("visible").toBool());
        // The press goes 5 pixels in from the lower left corner, at (5, 855) in a view 860 high,
        // where the dialog must not reach.
        if (escape)
            QTest::keyClick(wall->view.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, wall->view->height() - 5));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QVERIFY(!wall->root()->property(flag.toLatin1()).toBool());
        // Both request records are checked whichever dialog was open, so neither way of closing
        // may set off either action.
        QVERIFY(sim.requests(QStringLiteral("device.init.json")).isEmpty());
        QVERIFY(sim.requests(QStringLiteral("apiphone.opsstate.json")).isEmpty());
    }

    // The groups a move offers: never the one shown; on the inbox not the inbox itself, elsewhere the
    // inbox as "退回收件箱".
    void promptMoveOffers_data()
    {
        QTest::addColumn<bool>("onInbox");
        QTest::newRow("on the inbox") << true;
        QTest::newRow("on another group") << false;
    }

    void promptMoveOffers()
    {
        QFETCH(bool, onInbox);
        // The inbox is the group of kind 0; "other" is the first group of a different kind. Both
        // stay -1 if not found, which the check after the loop catches.
        int inbox = -1, other = -1;
        for (const QVariant& g : wall->app.opsGroups()) {
            const QVariantMap group = g.toMap();
            if (group.value("kind").toInt() == 0)
                inbox = group.value("id").toInt();
            else if (other < 0)
                other = group.value("id").toInt();
        }
        QVERIFY(inbox > 0 && other > 0);
        const int focus = onInbox ? inbox : other;
        wall->root()->setProperty("staffScope", QStringLiteral("idle"));
        wall->root()->setProperty("focusOpsGroup", focus);
        QMetaObject::invokeMethod(wall->root(), "applyStaff");
        // Confirms that the page has taken over the focus before the offers are judged.
        QCOMPARE(wall->root()->property("viewingInbox").toBool(), onInbox);
        // Builds the expected offers from the controller's own groups. With groups 1 (the inbox),
        // 2 "A" and 3 "B", a focus on 1 gives "2 A", "3 B"; a focus on 2 gives "1 退回收件箱", "3 B".
        QStringList expected;
        for (const QVariant& g : wall->app.opsGroups()) {
            const QVariantMap group = g.toMap();
            const bool isInbox = group.value("kind").toInt() == 0;
            if (group.value("id").toInt() == focus || (onInbox && isInbox))
                continue;
            expected << QStringLiteral("%1 %2")
                            .arg(group.value("id").toInt())
                            .arg(isInbox ? QStringLiteral("退回收件箱") : group.value("name").toString());
        }
        QMetaObject::invokeMethod(wall->root(), "promptMove");
        QObject* prompt = wall->root()->findChild<QObject*>(QStringLiteral("wallPrompt"));
        QTRY_VERIFY(prompt->property("visible").toBool());
        QCOMPARE(prompt->property("kind").toString(), QStringLiteral("opsMove"));
        QCOMPARE(prompt->property("titleText").toString(), QStringLiteral("移到"));
        QCOMPARE(prompt->property("hintText").toString(), QStringLiteral("选择工作组"));
        // The inbox and the other group were both checked to have ids above 0, so "0" is neither
        // of them: no target is chosen in advance.
        QCOMPARE(prompt->property("selectedId").toString(), QStringLiteral("0"));
        QStringList offered;
        for (const QVariant& o : prompt->property("options").toList())
            offered
                << QStringLiteral("%1 %2").arg(o.toMap().value("id").toInt()).arg(o.toMap().value("label").toString());
        // Compared unsorted: the offers keep the order of the controller's groups.
        QCOMPARE(offered, expected);
        QMetaObject::invokeMethod(prompt, "cancel");
        QTRY_VERIFY(!prompt->property("visible").toBool());
    }

    // On the inbox with no other group there is nothing to move to: the new-group prompt instead.
    void promptMoveWithoutAGroup()
    {
        int inbox = -1;
        for (const QVariant& g : wall->app.opsGroups())
            if (g.toMap().value("kind").toInt() == 0)
                inbox = g.toMap().value("id").toInt();
        // Replaces one answer of the group route by a list holding just the inbox. With "times" at
        // 1 it is used up by the refresh below, and the refresh at the end gets the simulator's
        // real groups again.
        QVERIFY(sim.addFault(
            {{"route", "ops/group"},
             {"body",
              QJsonObject{{"code", 0},
                          {"data", QJsonArray{QJsonObject{{"id", inbox}, {"kind", 0}, {"name", "收件箱"}}}}}},
             {"times", 1}}));
        // Made before the refresh, so the signal cannot arrive unseen.
        QSignalSpy groups(&wall->app, &AppController::opsGroupsChanged);
        wall->app.refreshOpsGroups();
        QVERIFY(groups.wait(5000));
        QCOMPARE(wall->app.opsGroups().size(), 1);
        wall->root()->setProperty("staffScope", QStringLiteral("idle"));
        wall->root()->setProperty("focusOpsGroup", inbox);
        QMetaObject::invokeMethod(wall->root(), "applyStaff");
        QMetaObject::invokeMethod(wall->root(), "promptMove");
        QObject* prompt = wall->root()->findChild<QObject*>(QStringLiteral("wallPrompt"));
        QTRY_VERIFY(prompt->property("visible").toBool());
        QCOMPARE(prompt->property("kind").toString(), QStringLiteral("opsGroup"));
        QCOMPARE(prompt->property("titleText").toString(), QStringLiteral("新建工作组"));
        // The toast explains why a different prompt came up than the one asked for.
        QCOMPARE(wall->app.toast(), QStringLiteral("先新建一个工作组，建完再点移动分组"));
        QMetaObject::invokeMethod(prompt, "cancel");
        QTRY_VERIFY(!prompt->property("visible").toBool());
        // The controller outlives this test and init() does not reload the groups, so the full
        // list is fetched back here; later tests would otherwise still see the inbox alone.
        wall->app.refreshOpsGroups();
        QVERIFY(groups.wait(5000));
    }

    void swapDialogReopensEmpty()
    {
        wall->devices()->setSelected(wall->idAt(0), true);
        QMetaObject::invokeMethod(wall->root(), "openStaffSwitch");
        QQuickItem* dialog = wall->item(QStringLiteral("staffSwitch"));
        QTRY_VERIFY(dialog->isVisible());
        // The second child of the dialog is its card. It is 220 high at first and grows by 56 to
        // 276 when the field for a chosen device is shown.
        QCOMPARE(dialog->childItems().at(1)->height(), 220.0);
        QVERIFY(settle());
        wall->clickChip(QStringLiteral("指定换入"));
        QTRY_COMPARE(dialog->childItems().at(1)->height(), 276.0);
        QQuickItem* field = wall->item(QStringLiteral("switchCidField"));
        QTRY_VERIFY(field->isVisible());
        // The key events go to the window, which hands them to the item with focus; without this
        // the digits would not reach the field.
        field->forceActiveFocus();
        for (const char key : {'1', '2', '3'})
            QTest::keyClick(wall->view.get(), key);
        QCOMPARE(wall->root()->property("switchCid").toString(), QStringLiteral("123"));
        QVERIFY(settle());
        wall->clickChip(QStringLiteral("取消"));
        QTRY_VERIFY(!dialog->isVisible());
        QMetaObject::invokeMethod(wall->root(), "openStaffSwitch");
        QTRY_VERIFY(dialog->isVisible());
        // Reopening has to bring back the first state: random choice on and the typed "123" gone.
        QVERIFY(wall->root()->property("switchRandom").toBool());
        QCOMPARE(wall->root()->property("switchCid").toString(), QString());
        // Brings the field back into view. The typed text must be gone from the field too, not
        // just from the property behind it.
        wall->root()->setProperty("switchRandom", false);
        QTRY_COMPARE(field->property("text").toString(), QString());
        // A click beside the card closes it.
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_VERIFY(!dialog->isVisible());
    }
};

// Provides an application object with a GUI, which the QQuickView needs.
QTEST_MAIN(TestWallMenu)
#include "tst_wall_menu.moc"
