#include "devices/device_list_model.h"

#include "device_fixture.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace {

QStringList wallIds(const DeviceWallModel& wall)
{
    QStringList ids;
    for (int r = 0; r < wall.rowCount(); ++r)
        ids << wall.idAt(r);
    return ids;
}

// A mixed fleet; ids sort in the order listed.
QList<DeviceRow> fleet()
{
    QList<DeviceRow> rows;
    // The id serves as the name too, so sorting by name gives id order and nameDesc gives its
    // reverse.
    const auto add = [&](const QString& id, const QString& room, int folder, const QString& holder, bool idle,
                         int group, const QString& peer, bool shared) {
        DeviceRow r = deviceRow(id, id, room);
        r.folderId = folder;
        r.holder = holder;
        r.leaseIdle = idle;
        r.opsGroupId = group;
        r.authPeer = peer;
        r.isShared = shared;
        rows.append(r);
    };
    add("d1", "A01", 0, "alice", false, 0, "", false);
    // Blanks matter in this row: the holder must match "bob" once trimmed, and a peer of one blank
    // must not count as a peer, which keeps d2 out of the granted list.
    add("d2", "", 3, "  bob ", false, 0, " ", false);
    // Leased but without a holder, the case that the 未命名 filter looks for.
    add("d3", "A01", 3, "", false, 0, "peer", false);
    // Has a peer like d3, but isShared is set, so it belongs to the received devices and not to
    // the granted ones.
    add("d4", "B02", 0, "", true, 2, "owner", true);
    add("d5", "", 0, "", true, -1, "", true);
    // The room is literally 未分组, while d2 and d5 have an empty room; the room filter has to treat
    // the two alike. The device is leased in group 2, so the idle filter for group 2 must pass
    // over it.
    add("d6", "未分组", 5, "alice", false, 2, "peer", false);
    return rows;
}

}  // namespace

class TstDeviceWallModel : public QObject {
    Q_OBJECT

private slots:
    void filters_data();
    void filters();
    void filterSurvivesReload();
    void sourceResetKeepsAsManyRows();
    void onWallOnlyFollowsOnWallChanges();
    void setOnWallOnlyOffKeepsOtherModes();
    void forwardsChangesOfShownRows();
    void wallSelection();
    void staleRowsGiveNoId();
};

void TstDeviceWallModel::filters_data()
{
    // Each row carries its own filter call, so a single test body can cover setters with different
    // arguments.
    QTest::addColumn<std::function<void(DeviceWallModel&)>>("apply");
    QTest::addColumn<QStringList>("ids");
    using F = std::function<void(DeviceWallModel&)>;
    QTest::newRow("all") << F([](DeviceWallModel& w) { w.clearFilter(); })
                         << QStringList{"d1", "d2", "d3", "d4", "d5", "d6"};
    QTest::newRow("folder 3") << F([](DeviceWallModel& w) { w.setFolder(3); }) << QStringList{"d2", "d3"};
    QTest::newRow("folder 0") << F([](DeviceWallModel& w) { w.setFolder(0); }) << QStringList{"d1", "d4", "d5"};
    QTest::newRow("room A01") << F([](DeviceWallModel& w) { w.setRoom("A01"); }) << QStringList{"d1", "d3"};
    QTest::newRow("room 未分组 takes empty rooms")
        << F([](DeviceWallModel& w) { w.setRoom("未分组"); }) << QStringList{"d2", "d5", "d6"};
    QTest::newRow("room exact") << F([](DeviceWallModel& w) { w.setRoom("a01"); }) << QStringList{};
    // An empty holder means any holder and folder -1 means any folder. What remains is the test
    // for leased, which leaves out the idle d4 and d5.
    QTest::newRow("leased, any") << F([](DeviceWallModel& w) { w.setLeased("", -1); })
                                 << QStringList{"d1", "d2", "d3", "d6"};
    QTest::newRow("leased, holder trimmed")
        << F([](DeviceWallModel& w) { w.setLeased("bob", -1); }) << QStringList{"d2"};
    QTest::newRow("leased, 未命名 means no holder")
        << F([](DeviceWallModel& w) { w.setLeased("未命名", -1); }) << QStringList{"d3"};
    QTest::newRow("leased, holder and folder")
        << F([](DeviceWallModel& w) { w.setLeased("alice", 5); }) << QStringList{"d6"};
    QTest::newRow("leased, folder only") << F([](DeviceWallModel& w) { w.setLeased("", 3); })
                                         << QStringList{"d2", "d3"};
    QTest::newRow("idle group 2") << F([](DeviceWallModel& w) { w.setIdle(2); }) << QStringList{"d4"};
    QTest::newRow("idle group -1") << F([](DeviceWallModel& w) { w.setIdle(-1); }) << QStringList{"d5"};
    // d1, d2 and d3 are in group 0 but leased, so the result is empty: the filter needs both the
    // idle flag and the group.
    QTest::newRow("idle group 0") << F([](DeviceWallModel& w) { w.setIdle(0); }) << QStringList{};
    QTest::newRow("granted") << F([](DeviceWallModel& w) { w.setShare("granted"); }) << QStringList{"d3", "d6"};
    QTest::newRow("any other share text is granted")
        << F([](DeviceWallModel& w) { w.setShare("Received"); }) << QStringList{"d3", "d6"};
    QTest::newRow("received") << F([](DeviceWallModel& w) { w.setShare("received"); }) << QStringList{"d4", "d5"};
    QTest::newRow("on wall only") << F([](DeviceWallModel& w) { w.setOnWallOnly(true); }) << QStringList{"d2", "d5"};
    // Setting a filter replaces the one before it. If the two were combined, only d1 would be
    // left.
    QTest::newRow("folder after room clears the room") << F([](DeviceWallModel& w) {
        w.setRoom("A01");
        w.setFolder(0);
    }) << QStringList{"d1", "d4", "d5"};
}

void TstDeviceWallModel::filters()
{
    QFETCH(std::function<void(DeviceWallModel&)>, apply);
    QFETCH(QStringList, ids);
    DeviceListModel model;
    model.setDevices(fleet());
    // The flags are set before the filter is applied, so the on-wall row finds d2 and d5. The
    // other filters must not be affected by them.
    model.setOnWall("d2", true);
    model.setOnWall("d5", true);
    DeviceWallModel& wall = *model.wall();
    QSignalSpy count(&wall, &DeviceWallModel::countChanged);
    apply(wall);
    QCOMPARE(wallIds(wall), ids);
    QCOMPARE(wall.count(), ids.size());
    // The signal is expected even when the number of shown rows stays the same, as in the row
    // "all".
    QVERIFY(count.count() >= 1);
    // Also covers an empty wall: the index is then invalid and gives an empty text, and value(0)
    // of an empty list is an empty string too.
    QCOMPARE(wall.data(wall.index(0), DeviceListModel::IdRole).toString(), ids.value(0));
}

void TstDeviceWallModel::filterSurvivesReload()
{
    DeviceListModel model;
    model.setDevices(fleet());
    model.wall()->setFolder(3);
    QSignalSpy reset(model.wall(), &QAbstractItemModel::modelReset);
    QList<DeviceRow> rows = fleet();
    // Moves d1 into the filtered folder, so a wall that kept its old row numbers instead of
    // filtering again would miss it.
    rows[0].folderId = 3;
    model.setDevices(rows);
    // A reload reaches the views as exactly one reset.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(wallIds(*model.wall()), (QStringList{"d1", "d2", "d3"}));
    // The wall has no order of its own and follows the source rows.
    model.setSortKey("nameDesc");
    QCOMPARE(wallIds(*model.wall()), (QStringList{"d3", "d2", "d1"}));
    model.clear();
    QCOMPARE(model.wall()->count(), 0);
}

// A re-sort, or a reload that shows as many devices, keeps the wall's rows: one notice over all of
// them, no reset, and the tallies of the ticked rows follow the new places.
void TstDeviceWallModel::sourceResetKeepsAsManyRows()
{
    DeviceListModel model;
    model.setDevices(fleet());
    DeviceWallModel& wall = *model.wall();
    wall.setFolder(3);  // d2, d3
    model.setSelected("d3", true);
    QSignalSpy reset(&wall, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&wall, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&wall, &DeviceWallModel::countChanged);
    model.setSortKey("nameDesc");
    QCOMPARE(wallIds(wall), (QStringList{"d3", "d2"}));
    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0);
    QCOMPARE(changed[0][1].value<QModelIndex>().row(), 1);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>());
    QCOMPARE(count.count(), 1);
    QCOMPARE(wall.data(wall.index(0), DeviceListModel::SelectedRole).toBool(), true);
    model.setSelected("d2", true);
    QVERIFY(model.wallAllSelected());
    model.setSelected("d3", false);  // now the fourth source row
    QVERIFY(!model.wallAllSelected());
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed[2][0].value<QModelIndex>().row(), 0);

    QList<DeviceRow> rows = fleet();
    rows[0].folderId = 3;  // three shown now: one reset
    model.setDevices(rows);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(wallIds(wall), (QStringList{"d3", "d2", "d1"}));
}

void TstDeviceWallModel::onWallOnlyFollowsOnWallChanges()
{
    DeviceListModel model;
    model.setDevices(fleet());
    DeviceWallModel& wall = *model.wall();
    wall.setOnWallOnly(true);
    QCOMPARE(wall.count(), 0);
    // The filter is already on at this point, so its own reset is not counted below.
    QSignalSpy changed(&wall, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&wall, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&wall, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&wall, &QAbstractItemModel::rowsRemoved);

    // One device at a time comes and goes as one row, so the other tiles stay.
    model.setOnWall("d3", true);
    model.setOnWall("d1", true);
    QCOMPARE(wallIds(wall), (QStringList{"d1", "d3"}));
    QCOMPARE(inserted.count(), 2);
    // The second argument of rowsInserted is the first new row. d1 was added after d3 but goes in
    // at row 0, since the wall keeps source order and not the order of adding.
    QCOMPARE(inserted[1][1].toInt(), 0);
    QCOMPARE(reset.count(), 0);
    // In this mode a change of the on-wall flag is told as a row coming or going, not as changed
    // data.
    QCOMPARE(changed.count(), 0);

    model.setSelected("d3", true);  // a tick on a shown tile is forwarded to its wall row
    QCOMPARE(changed.count(), 1);
    // d3 is source row 2 but wall row 1, so the row number has to be translated on the way.
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{DeviceListModel::SelectedRole});

    QVERIFY(model.wallAnySelected());
    model.setOnWall("d3", false);
    QCOMPARE(wallIds(wall), QStringList{"d1"});
    QCOMPARE(removed.count(), 1);
    // d3 was the only ticked device shown. Once it leaves, the answer turns false, because only
    // shown rows count.
    QVERIFY(!model.wallAnySelected());
    QCOMPARE(changed.count(), 1);
    model.setSelected("d5", true);  // not shown: nothing forwarded
    QCOMPARE(changed.count(), 1);
    model.setSelected("d1", true);
    QVERIFY(model.wallAllSelected());

    // The whole fleet at once is one reset.
    DeviceListModel large;
    QStringList ids;
    for (int i = 0; i < 100; ++i)
        ids.append(QStringLiteral("x%1").arg(i));
    large.setDevices(deviceRows(ids));
    large.wall()->setOnWallOnly(true);
    QSignalSpy largeReset(large.wall(), &QAbstractItemModel::modelReset);
    // Puts x0, x1 and x2 on the wall, few enough to be added without a reset.
    large.toggleGroupOnWall(ids.mid(0, 3));
    QCOMPARE(largeReset.count(), 0);
    large.invertOnWall();
    QCOMPARE(largeReset.count(), 1);
    // Inverting takes those three off and puts the other 97 on, so x3 becomes the first tile.
    QCOMPARE(large.wall()->count(), 97);
    QCOMPARE(large.wall()->idAt(0), QStringLiteral("x3"));
}

void TstDeviceWallModel::setOnWallOnlyOffKeepsOtherModes()
{
    DeviceListModel model;
    model.setDevices(fleet());
    DeviceWallModel& wall = *model.wall();
    // Turning off a mode that is not active must leave the current filter alone. The wall still
    // resets once and shows alice's devices as before.
    wall.setLeased("alice", -1);
    QSignalSpy reset(&wall, &QAbstractItemModel::modelReset);
    wall.setOnWallOnly(false);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(wallIds(wall), (QStringList{"d1", "d6"}));

    model.setOnWall("d4", true);
    wall.setOnWallOnly(true);
    QCOMPARE(wallIds(wall), QStringList{"d4"});
    wall.setOnWallOnly(false);
    // The leased filter does not come back: switching the mode on replaced it, and switching it
    // off shows the whole fleet.
    QCOMPARE(wall.count(), 6);
}

void TstDeviceWallModel::forwardsChangesOfShownRows()
{
    DeviceListModel model;
    model.setDevices(fleet());
    DeviceWallModel& wall = *model.wall();
    wall.setFolder(3);  // d2, d3 at source rows 1, 2
    QSignalSpy changed(&wall, &QAbstractItemModel::dataChanged);
    model.selectAll();  // one source notice over rows 0-5: one wall notice per shown row
    QCOMPARE(changed.count(), 2);
    // The notices carry wall rows 0 and 1, not the source rows 1 and 2.
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0);
    QCOMPARE(changed[1][1].value<QModelIndex>().row(), 1);
    model.setOnWall("d2", true);  // outside mode 7 the on-wall notice is forwarded too
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed[2][2].value<QList<int>>(), QList<int>{DeviceListModel::OnWallRole});
    // d1 is in folder 0 and not shown, so its change must not reach the wall.
    model.setCastOpen("d1", true);
    QCOMPARE(changed.count(), 3);
}

void TstDeviceWallModel::wallSelection()
{
    DeviceListModel model;
    model.setDevices(fleet());
    model.wall()->setShare("received");  // d4, d5
    QVERIFY(!model.wallAnySelected());
    QVERIFY(!model.wallAllSelected());
    // d1 is ticked but not on the wall. It has to keep its tick through the wall-wide calls that
    // follow.
    model.setSelected("d1", true);
    model.selectWall(true);
    QCOMPARE(model.selectedIds(), (QStringList{"d1", "d4", "d5"}));
    QVERIFY(model.wallAllSelected());
    model.setSelected("d4", false);
    QVERIFY(model.wallAnySelected());
    QVERIFY(!model.wallAllSelected());
    // Before this call d4 is unticked and d5 ticked, and the two swap. The rows outside the wall
    // are not inverted.
    model.invertWall();
    QCOMPARE(model.selectedIds(), (QStringList{"d1", "d4"}));
    model.selectWall(false);
    QCOMPARE(model.selectedIds(), QStringList{"d1"});
    model.wall()->setIdle(0);  // empty wall
    // An empty wall does not count as fully selected, although no shown row is unticked.
    QVERIFY(!model.wallAllSelected());
}

void TstDeviceWallModel::staleRowsGiveNoId()
{
    DeviceListModel model;
    model.setDevices(fleet());
    DeviceWallModel& wall = *model.wall();
    QCOMPARE(wall.idAt(5), "d6");
    model.setDevices(deviceRows({"d1", "d2"}));
    // Row 5 was valid a moment ago. A caller still holding it after a reload to two devices must
    // get an empty id and not a read past the end.
    QCOMPARE(wall.idAt(5), QString());
    QCOMPARE(wall.idAt(-1), QString());
    QVERIFY(!wall.data(wall.index(5), DeviceListModel::IdRole).isValid());
    // The list is flat: a row has no children, so asking for the row count under it gives 0.
    QCOMPARE(wall.rowCount(wall.index(0)), 0);
}

QTEST_GUILESS_MAIN(TstDeviceWallModel)
#include "tst_device_wall_model.moc"
