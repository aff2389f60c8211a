#include "devices/device_list_model.h"

#include "device_fixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Records the model's notices in the order they came, as short texts.
class NoticeLog : public QObject {
public:
    // Connections within one thread run directly, so the log's order is the order of emission.
    // Create the log after the setup calls, or their notices land in the first take().
    explicit NoticeLog(DeviceListModel& model)
    {
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { log << "reset"; });
        // Written as first row, last row and role numbers in emitted order: "data 1-2 {262,261}"
        // means rows 1 to 2 with onWall and selected. Swapping the roles in the model's list would
        // therefore fail a test.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                    QStringList r;
                    for (int role : roles)
                        r << QString::number(role);
                    log << QStringLiteral("data %1-%2 {%3}").arg(a.row()).arg(b.row()).arg(r.join(','));
                });
        connect(&model, &DeviceListModel::countChanged, this, [this] { log << "count"; });
        connect(&model, &DeviceListModel::selectionChanged, this, [this] { log << "selection"; });
        connect(&model, &DeviceListModel::onWallChanged, this, [this] { log << "wall"; });
        connect(&model, &DeviceListModel::sortChanged, this, [this] { log << "sort"; });
    }
    // Hands over the entries and leaves the log empty in one step. Tests also call it bare to
    // throw away the notices of a setup step.
    QStringList take() { return std::exchange(log, {}); }
    QStringList log;
};

// Reads ids by row number, so the result shows the current sort order.
QStringList modelIds(const DeviceListModel& m)
{
    QStringList ids;
    for (int r = 0; r < m.rowCount(); ++r)
        ids << m.idAt(r);
    return ids;
}

}  // namespace

class TstDeviceListModel : public QObject {
    Q_OBJECT

private slots:
    void roles_data();
    void roles();
    void displayFallbacks();
    void reloadKeepsFlagsById();
    void reloadOfLargeFleet();
    void sortKey_data();
    void sortKey();
    void sortKeyNotices();
    void sortsReadTheRowsOfTheirLoad();
    void selectionNotices();
    void selectIds();
    void toggleGroupIds_data();
    void toggleGroupIds();
    void duplicateIdsTouchOnlyTheFirstRow();
    void setOnWallDeselects();
    void bulkWallOperations();
    void castOpen();
    void groups();
    void groupWallStatesFollowTheIds();
    void rowAccessorsAndMaps();
    void leasedGroups();
    void clear();
    void selectionAnswersFollowEveryChange();
};

void TstDeviceListModel::roles_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QByteArray>("name");
    const QList<QByteArray> names = {"deviceId", "name", "room",          "status",   "selected", "onWall",
                                     "castOpen", "meta", "probeSeverity", "authPeer", "isShared", "folderId"};
    // 257 is Qt::UserRole + 1, and the position in the list gives the rest: "selected" at index 4
    // is 261. Inserting a role in the middle would shift the numbers the notice checks spell out.
    for (int i = 0; i < names.size(); ++i)
        QTest::newRow(names[i].constData()) << 257 + i << names[i];
}

void TstDeviceListModel::roles()
{
    QFETCH(int, role);
    QFETCH(QByteArray, name);
    DeviceListModel model;
    QCOMPARE(model.roleNames().value(role), name);
    QCOMPARE(model.roleNames().size(), 12);
    // The wall model must use the same numbers and names, so that a delegate can work with either
    // model.
    QCOMPARE(model.wall()->roleNames().value(role), name);
    const QMetaEnum roles = QMetaEnum::fromType<DeviceListModel::Roles>();
    QCOMPARE(roles.keyCount(), 12);
    // The enum's declaration order has to match the numbering too, since the key at index role -
    // 257 must have that very value.
    QCOMPARE(roles.value(role - 257), role);
}

// The placeholders belong to data() alone. The stored text stays empty, which the last line shows
// by reading the same device through nameAt.
void TstDeviceListModel::displayFallbacks()
{
    DeviceListModel model;
    DeviceRow bare = deviceRow("b1");
    bare.name.clear();
    DeviceRow full = deviceRow("f1", "Full", "A01");
    full.status = "2025-01-01";
    full.probeSeverity = "warn";
    full.authPeer = "peer";
    full.isShared = true;
    full.folderId = 5;
    DeviceRow roomOnly = deviceRow("r1", "RoomOnly", "B02");
    model.setDevices({bare, full, roomOnly});

    // Looks the row up by id, so the expectations do not depend on where sorting puts a device.
    const auto at = [&](const QString& id, int role) { return model.data(model.index(model.indexOfId(id)), role); };
    QCOMPARE(at("b1", DeviceListModel::NameRole).toString(), "b1");
    QCOMPARE(at("b1", DeviceListModel::RoomRole).toString(), "-");
    QCOMPARE(at("b1", DeviceListModel::StatusRole).toString(), "-");
    // Room and status each get their own dash before they are joined, so one missing part does not
    // hide the other.
    QCOMPARE(at("b1", DeviceListModel::MetaRole).toString(), "- · -");
    QCOMPARE(at("r1", DeviceListModel::MetaRole).toString(), "B02 · -");
    QCOMPARE(at("f1", DeviceListModel::MetaRole).toString(), "A01 · 2025-01-01");
    QCOMPARE(at("f1", DeviceListModel::ProbeSeverityRole).toString(), "warn");
    QCOMPARE(at("f1", DeviceListModel::AuthPeerRole).toString(), "peer");
    QCOMPARE(at("f1", DeviceListModel::IsSharedRole).toBool(), true);
    QCOMPARE(at("f1", DeviceListModel::FolderIdRole).toInt(), 5);
    // 256 and 269 lie just outside the valid range of 257 to 268.
    QVERIFY(!at("f1", 256).isValid());
    QVERIFY(!at("f1", 269).isValid());
    QVERIFY(!model.data(model.index(3), DeviceListModel::IdRole).isValid());
    // A valid parent has no children, as a flat list model must report.
    QCOMPARE(model.rowCount(model.index(0)), 0);
    QCOMPARE(model.nameAt(model.indexOfId("b1")), QString());
}

void TstDeviceListModel::reloadKeepsFlagsById()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b", "c", "d"}));
    model.setSelected("a", true);
    model.setOnWall("b", true);
    model.setSelected("b", true);
    model.setCastOpen("c", true);
    model.setOnWall("d", true);

    NoticeLog log(model);
    // The rows sort to b, c, d, e. b brings its tick and wall flag, c its open cast and d its wall
    // flag, while the tick of a goes with the dropped row.
    model.setDevices(deviceRows({"e", "d", "c", "b"}));  // a dropped, e new, order changed
    QCOMPARE(log.take(), (QStringList{"reset", "count", "selection", "wall"}));
    QCOMPARE(model.selectedIds(), QStringList{"b"});
    QCOMPARE(model.onWallIds(), (QStringList{"b", "d"}));
    QVERIFY(model.rowAt(model.indexOfId("c")).castOpen);
    QCOMPARE(model.selectedCount(), 1);
    QCOMPARE(model.onWallCount(), 2);

    // Flags are taken from the rows being replaced and not from earlier loads, so one load without
    // a is enough to forget its tick.
    model.setDevices(deviceRows({"a", "b"}));  // a came back: a fresh device again
    QCOMPARE(model.selectedIds(), QStringList{"b"});
    QVERIFY(!model.isOnWall("a"));
    QCOMPARE(model.indexOfId("c"), -1);
    QCOMPARE(model.onWallIds(), QStringList{"b"});
}

void TstDeviceListModel::reloadOfLargeFleet()
{
    QStringList ids;
    for (int n = 0; n < 10000; ++n)
        ids << QStringLiteral("dev%1").arg(n);
    DeviceListModel model;
    model.setDevices(deviceRows(ids));
    QCOMPARE(model.idAt(0), "dev0");
    QCOMPARE(model.idAt(9999), "dev9999");  // natural order, not text order
    for (int n = 0; n < 10000; n += 3)
        model.setSelected(ids[n], true);
    model.toggleOnWall("dev5000");
    QStringList reversed = ids;
    std::reverse(reversed.begin(), reversed.end());
    model.setDevices(deviceRows(reversed));
    // Multiples of 3 from 0 to 9999 make 3333 + 1 ticks. 9999 is one of them and 9998 is not,
    // which shows that the flags followed the ids through the reversed input.
    QCOMPARE(model.selectedCount(), 3334);
    QVERIFY(model.isSelected("dev9999"));
    QVERIFY(!model.isSelected("dev9998"));
    QCOMPARE(model.onWallIds(), QStringList{"dev5000"});
    // Numbers inside names are compared by value. Text order would put dev10, dev100 and many
    // others before dev42, and its row would not be 42.
    QCOMPARE(model.indexOfId("dev42"), 42);
}

void TstDeviceListModel::sortKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("label");
    QTest::newRow("name") << "name"
                          << "name"
                          << "名称";
    QTest::newRow("nameDesc") << "nameDesc"
                              << "nameDesc"
                              << "名称";
    QTest::newRow("remain") << "remain"
                            << "remain"
                            << "到期";
    QTest::newRow("remainDesc") << "remainDesc"
                                << "remainDesc"
                                << "到期";
    // Keys are matched with their case, and whatever is not recognised is stored as name.
    QTest::newRow("other case") << "Remain"
                                << "name"
                                << "名称";
    QTest::newRow("empty") << ""
                           << "name"
                           << "名称";
    QTest::newRow("unknown") << "expiry"
                             << "name"
                             << "名称";
}

void TstDeviceListModel::sortKey()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, label);
    DeviceListModel model;
    // Starting from a key other than the default proves that an unknown key really resets to name
    // and is not simply ignored.
    model.setSortKey("nameDesc");
    model.setSortKey(key);
    QCOMPARE(model.sortKey(), stored);
    QCOMPARE(model.sortLabel(), label);
}

void TstDeviceListModel::sortKeyNotices()
{
    DeviceListModel model;
    QCOMPARE(model.sortKey(), "name");
    NoticeLog log(model);
    model.setSortKey("remain");  // no rows: no reset, still sortChanged
    QCOMPARE(log.take(), QStringList{"sort"});
    model.setSortKey("remain");
    QCOMPARE(log.take(), QStringList());

    // The statuses put early before late, and the row given no status comes last under this key.
    QList<DeviceRow> rows = {deviceRow("late"), deviceRow("early"), deviceRow("none")};
    rows[0].status = "2025-06-01";
    rows[1].status = "2025-01-01";
    model.setDevices(rows);
    model.setSelected("none", true);
    QCOMPARE(modelIds(model), (QStringList{"early", "late", "none"}));
    log.take();
    model.setSortKey("nameDesc");
    // A re-sort resets the model but sends no selection notice, because ticks move with their rows
    // and the set of ticked devices is unchanged.
    QCOMPARE(log.take(), (QStringList{"reset", "count", "sort"}));
    QCOMPARE(modelIds(model), (QStringList{"none", "late", "early"}));
    QCOMPARE(model.indexOfId("none"), 0);  // the index follows the new order
    QVERIFY(model.isSelected("none"));
}

void TstDeviceListModel::selectionNotices()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b", "c", "d"}));
    NoticeLog log(model);

    model.setSelected("b", true);
    QCOMPARE(log.take(), (QStringList{"data 1-1 {261}", "selection"}));
    model.setSelected("b", true);
    // Neither a repeated value nor an unknown id may send anything.
    model.setSelected("nope", true);
    QCOMPARE(log.take(), QStringList());
    QCOMPARE(model.selectedCount(), 1);

    model.selectAll();
    // One notice spans from the first to the last changed row. a, c and d changed, so the range
    // 0-3 also covers b, which was ticked already.
    QCOMPARE(log.take(), (QStringList{"data 0-3 {261}", "selection"}));
    QCOMPARE(model.selectedCount(), 4);
    model.selectAll();
    QCOMPARE(log.take(), QStringList());

    model.setSelected("a", false);
    model.setSelected("d", false);
    log.take();
    model.clearSelection();  // only b and c still ticked
    QCOMPARE(log.take(), (QStringList{"data 1-2 {261}", "selection"}));
    QCOMPARE(model.selectedCount(), 0);
    // An empty list counts as not all selected, although "all of none" would be true in plain
    // logic.
    QVERIFY(!model.allSelected({}));
}

void TstDeviceListModel::selectIds()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b", "c", "d"}));
    model.setSelected("a", true);
    // With true the ids are added to the existing ticks; with false, as below, they replace them.
    // Empty and unknown ids are ignored.
    model.selectIds({"c", "", "zz"}, true);
    QCOMPARE(model.selectedIds(), (QStringList{"a", "c"}));
    model.selectIds({"d"}, false);
    QCOMPARE(model.selectedIds(), QStringList{"d"});
    model.selectIds({}, false);
    QCOMPARE(model.selectedCount(), 0);
}

void TstDeviceListModel::toggleGroupIds_data()
{
    QTest::addColumn<QStringList>("preselected");
    QTest::addColumn<QStringList>("group");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("all selected: deselect") << QStringList{"a", "b", "c"} << QStringList{"a", "b"} << QStringList{"c"};
    QTest::newRow("one unselected: select all") << QStringList{"a"} << QStringList{"a", "b"} << QStringList{"a", "b"};
    // zz can never be ticked, so the group does not count as fully selected and the call selects
    // instead of clearing. a and b therefore stay ticked.
    QTest::newRow("unknown id: select the known")
        << QStringList{"a", "b"} << QStringList{"a", "b", "zz"} << QStringList{"a", "b"};
    QTest::newRow("empty list: nothing") << QStringList{"a"} << QStringList{} << QStringList{"a"};
}

void TstDeviceListModel::toggleGroupIds()
{
    QFETCH(QStringList, preselected);
    QFETCH(QStringList, group);
    QFETCH(QStringList, selected);
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b", "c"}));
    model.selectIds(preselected, false);
    model.toggleGroupIds(group);
    QCOMPARE(model.selectedIds(), selected);
}

void TstDeviceListModel::duplicateIdsTouchOnlyTheFirstRow()
{
    DeviceListModel model;
    model.setDevices({deviceRow("x", "1"), deviceRow("x", "2"), deviceRow("y", "3")});
    NoticeLog log(model);
    model.setSelected("x", true);
    // Lookup by id ends at the first matching row, so the second x gets neither the tick nor a
    // notice.
    QCOMPARE(log.take(), (QStringList{"data 0-0 {261}", "selection"}));
    model.setOnWall("x", true);
    // Reading by row number is what makes the second x visible here; a lookup by id would answer
    // for the first one again.
    QVERIFY(model.onWallAt(0));
    QVERIFY(!model.onWallAt(1));
    QVERIFY(model.allSelected({"x"}));
    model.selectAll();
    model.setDevices({deviceRow("x", "1"), deviceRow("x", "2")});
    QCOMPARE(model.selectedCount(), 2);  // both rows take the flags of the first old one
}

void TstDeviceListModel::setOnWallDeselects()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b", "c"}));
    NoticeLog log(model);
    model.setOnWall("b", true);
    // Putting a device on the wall leaves its tick alone, so just the onWall role is announced.
    QCOMPARE(log.take(), (QStringList{"data 1-1 {262}", "wall"}));
    model.setSelected("b", true);
    log.take();
    model.setOnWall("b", false);
    // Taking a device off the wall also clears its tick, hence both roles in one notice. Here
    // selection is announced before wall, the reverse of the bulk operations.
    QCOMPARE(log.take(), (QStringList{"data 1-1 {262,261}", "selection", "wall"}));
    QCOMPARE(model.selectedCount(), 0);
    model.setOnWall("b", false);
    model.setOnWall("nope", true);
    QCOMPARE(log.take(), QStringList());
    model.toggleOnWall("c");
    QVERIFY(model.isOnWall("c"));
    model.toggleOnWall("c");
    QVERIFY(!model.isOnWall("c"));
}

void TstDeviceListModel::bulkWallOperations()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b", "c", "d"}));
    model.setOnWall("b", true);
    model.selectAll();
    NoticeLog log(model);

    model.selectAllOnWall(true);  // ticks stay
    // Bulk operations name both roles even when no tick changes, but the selection signal is sent
    // only if one did. b was on the wall already and merely lies within the range.
    QCOMPARE(log.take(), (QStringList{"data 0-3 {262,261}", "wall"}));
    QCOMPARE(model.selectedCount(), 4);
    model.selectAllOnWall(true);
    QCOMPARE(log.take(), QStringList());

    // Taking a and d off drops their ticks as well. With b unticked by hand, c is left as the one
    // ticked device on the wall.
    model.setOnWall("a", false);
    model.setOnWall("d", false);
    model.setSelected("b", false);
    log.take();
    model.selectAllOnWall(false);  // b and c leave, c also loses its tick
    QCOMPARE(log.take(), (QStringList{"data 1-2 {262,261}", "wall", "selection"}));
    QCOMPARE(model.onWallCount(), 0);
    QCOMPARE(model.selectedCount(), 0);

    model.setOnWall("a", true);
    model.setSelected("a", true);
    log.take();
    // a leaves and loses its tick while b, c and d join unticked. The second inversion below has
    // no tick to drop, so it sends no selection notice.
    model.invertOnWall();
    QCOMPARE(log.take(), (QStringList{"data 0-3 {262,261}", "wall", "selection"}));
    QCOMPARE(model.onWallIds(), (QStringList{"b", "c", "d"}));
    QCOMPARE(model.selectedCount(), 0);
    model.invertOnWall();
    QCOMPARE(log.take(), (QStringList{"data 0-3 {262,261}", "wall"}));

    QVERIFY(model.allOnWall({"a"}));
    QVERIFY(!model.allOnWall({"a", "b"}));
    // Unknown ids are passed over, so a alone makes the answer true.
    QVERIFY(model.anyOnWall({"zz", "a"}));
    QVERIFY(!model.anyOnWall({"zz", "b"}));
    // a is on already, so c in row 2 is the only change and the range is 2-2.
    model.toggleGroupOnWall({"a", "c"});  // not all on: all on
    QCOMPARE(log.take(), (QStringList{"data 2-2 {262,261}", "wall"}));
    model.setSelected("c", true);
    log.take();
    model.toggleGroupOnWall({"a", "c"});  // all on: all off, ticks go with them
    // a and c changed, so the range 0-2 takes in b, which was off the wall and stays off.
    QCOMPARE(log.take(), (QStringList{"data 0-2 {262,261}", "wall", "selection"}));
    model.toggleGroupOnWall({});
    QCOMPARE(log.take(), QStringList());

    model.setOnWall("b", true);
    model.setOnWall("d", true);
    QVERIFY(!model.onWallAllSelected());
    model.selectOnWallDevices(true);
    QCOMPARE(model.selectedIds(), (QStringList{"b", "d"}));
    QVERIFY(model.onWallAllSelected());
    model.setSelected("d", false);
    model.setSelected("a", true);
    // Flips ticks among the wall devices only: b loses its tick and d gains one, while a is off
    // the wall and keeps the tick it had.
    model.invertOnWallDevices();
    QCOMPARE(model.selectedIds(), (QStringList{"a", "d"}));
    model.selectAllOnWall(false);
    // With nothing on the wall the answer is false, the same rule as for an empty id list.
    QVERIFY(!model.onWallAllSelected());
}

void TstDeviceListModel::castOpen()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b"}));
    NoticeLog log(model);
    model.setCastOpen("b", true);
    // An open cast has its own role and no summary signal, so dataChanged is the whole notice.
    QCOMPARE(log.take(), QStringList{"data 1-1 {263}"});
    model.setCastOpen("b", true);
    model.setCastOpen("zz", true);
    QCOMPARE(log.take(), QStringList());
    QVERIFY(model.data(model.index(1), DeviceListModel::CastOpenRole).toBool());
}

void TstDeviceListModel::groups()
{
    DeviceListModel model;
    // Folder 0 is listed even without devices, whereas rooms exist only through the rows that name
    // them.
    QCOMPARE(model.folderGroups(),
             (QVariantList{QVariantMap{{"id", 0}, {"name", "常用（未分组）"}, {"count", 0}, {"ids", QStringList{}}}}));
    QCOMPARE(model.roomGroups(), QVariantList());

    QList<DeviceRow> rows = {deviceRow("d1", "d1", "B"), deviceRow("d2", "d2"), deviceRow("d3", "d3", "A"),
                             deviceRow("d4", "d4", "B")};
    rows[0].folderId = 9;
    rows[0].folderLabel = "";
    rows[2].folderId = 4;
    rows[2].folderLabel = "四";
    rows[3].folderId = 4;
    // The first row of a folder supplies its name, so this label on d4 loses to the one on d3.
    rows[3].folderLabel = "ignored";
    model.setDevices(rows);
    const QVariantList folders = model.folderGroups();
    QCOMPARE(folders.size(), 3);
    // Folder 0 leads although d1 of folder 9 is the first row. The others follow in order of first
    // appearance, so 9 comes before 4.
    QCOMPARE(folders[0].toMap(),
             (QVariantMap{{"id", 0}, {"name", "常用（未分组）"}, {"count", 1}, {"ids", QStringList{"d2"}}}));
    QCOMPARE(folders[1].toMap(),
             (QVariantMap{{"id", 9}, {"name", "未命名"}, {"count", 1}, {"ids", QStringList{"d1"}}}));
    QCOMPARE(folders[2].toMap(),
             (QVariantMap{{"id", 4}, {"name", "四"}, {"count", 2}, {"ids", QStringList{"d3", "d4"}}}));
    const QVariantList rooms = model.roomGroups();
    QCOMPARE(rooms.size(), 3);
    QCOMPARE(rooms[0].toMap(), (QVariantMap{{"name", "B"}, {"count", 2}, {"ids", QStringList{"d1", "d4"}}}));
    // Devices without a room form a group at the place where the first of them appears. It is not
    // moved to the front as folder 0 is.
    QCOMPARE(rooms[1].toMap(), (QVariantMap{{"name", "未分组"}, {"count", 1}, {"ids", QStringList{"d2"}}}));
    QCOMPARE(rooms[2].toMap().value("name").toString(), "A");
    QCOMPARE(model.property("folderGroups").toList(), folders);
}

// A group's wall state is what anyOnWall and allOnWall say of its ids, through every wall operation,
// a reload and a re-sort, with one id repeated in two folders and in both sharing groups.
void TstDeviceListModel::groupWallStatesFollowTheIds()
{
    DeviceListModel model;
    QList<DeviceRow> rows = deviceRows({"a", "b", "c", "d", "e", "b"});
    // Folder by row: a and the first b are in 1, c, d and the second b in 2, and e in 0.
    const int folders[] = {1, 1, 2, 2, 0, 2};
    for (int i = 0; i < rows.size(); ++i)
        rows[i].folderId = folders[i];
    rows[1].authPeer = "friend";  // lent out
    rows[5].isShared = true;  // the same id again, lent in
    rows[3].isShared = true;
    model.setDevices(rows);

    const auto idsOf = [](const QVariantList& maps) {
        QStringList ids;
        for (const QVariant& m : maps)
            ids.append(m.toMap().value("deviceId").toString());
        return ids;
    };
    // 2 means all on the wall, 1 some and 0 none. All has to be asked first, since a full group
    // also satisfies any.
    const auto expected = [&](const QStringList& ids) {
        return model.allOnWall(ids) ? 2 : model.anyOnWall(ids) ? 1 : 0;
    };
    // A failing QVERIFY2 returns from this lambda only. The failure is recorded under its step
    // name and the following steps still run.
    const auto check = [&](const char* step) {
        for (const QVariant& f : model.folderGroups()) {
            const QVariantMap folder = f.toMap();
            QVERIFY2(model.folderWallState(folder["id"].toInt()) == expected(folder["ids"].toStringList()), step);
        }
        QVERIFY2(model.sharingWallState("granted") == expected(idsOf(model.devicesGranted())), step);
        QVERIFY2(model.sharingWallState("received") == expected(idsOf(model.devicesReceived())), step);
    };
    // An unknown folder or sharing kind reports 0, like a group with nothing on the wall.
    QCOMPARE(model.folderWallState(77), 0);
    QCOMPARE(model.sharingWallState("other"), 0);
    check("start");
    model.setOnWall("b", true);
    check("one id of two folders");
    // setOnWall flagged the first b row, which is in folder 1. Folder 2 still counts as partly on,
    // because its state goes by ids and not by the flags of its own rows.
    QCOMPARE(model.folderWallState(2), 1);
    // c and d join, and with b already counted all ids of folder 2 are on, so its state rises to
    // 2.
    model.toggleGroupOnWall({"c", "d"});
    check("a folder's group");
    QCOMPARE(model.folderWallState(2), 2);
    // Sorting in reverse can change which row of a repeated id comes first, so the states have to
    // be worked out anew.
    model.setSortKey("nameDesc");
    check("re-sorted");
    model.setDevices(rows);
    check("reloaded");
    model.invertOnWall();
    check("inverted");
    model.selectAllOnWall(true);
    check("all on");
    model.toggleOnWall("e");
    check("one off");
    model.selectAllOnWall(false);
    check("all off");
}

// The staff rail's customers and a customer's folders: leased rows only, names as holderAt gives
// them, in the order the rows first show them.
void TstDeviceListModel::leasedGroups()
{
    DeviceListModel model;
    const auto row = [](const QString& id, const QString& holder, bool idle, int folder, const QString& label) {
        DeviceRow r = deviceRow(id, id);
        r.holder = holder;
        r.leaseIdle = idle;
        r.folderId = folder;
        r.folderLabel = label;
        return r;
    };
    model.setDevices({row("a1", " bob ", false, 2, "F2"), row("a2", "", false, 0, ""), row("a3", "bob", false, 3, "F3"),
                      row("a4", "bob", true, 2, "F2"), row("a5", "bob", false, 2, "other"),
                      row("a6", "ann", false, 2, "")});
    QCOMPARE(model.leasedHolders(),
             (QVariantList{QVariantMap{{"name", "bob"}, {"count", 3}}, QVariantMap{{"name", "未命名"}, {"count", 1}},
                           QVariantMap{{"name", "ann"}, {"count", 1}}}));
    QCOMPARE(model.holderFolders("bob"),
             (QVariantList{QVariantMap{{"id", 2}, {"label", "F2"}, {"count", 2}},
                           QVariantMap{{"id", 3}, {"label", "F3"}, {"count", 1}}}));
    QCOMPARE(model.holderFolders("未命名"),
             (QVariantList{QVariantMap{{"id", 0}, {"label", "常用（未分组）"}, {"count", 1}}}));
    QCOMPARE(model.holderFolders("nobody"), QVariantList());
}

// Re-sorts reuse what they learnt of the rows; a load brings rows that are read afresh.
void TstDeviceListModel::sortsReadTheRowsOfTheirLoad()
{
    DeviceListModel model;
    const auto fleet = [](const QString& first, const QString& second) {
        QList<DeviceRow> rows{deviceRow("d1", "zeta"), deviceRow("d2", "alpha"), deviceRow("d3", "mid")};
        rows[0].status = first;
        rows[1].status = second;
        rows[2].status = "-";
        return rows;
    };
    const auto ids = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.idAt(r);
        return out;
    };
    model.setDevices(fleet("2025-03-01 08:00:00", "2024-12-31"));
    model.setSortKey("remain");
    QCOMPARE(ids(), (QStringList{"d2", "d1", "d3"}));
    model.setSortKey("name");
    QCOMPARE(ids(), (QStringList{"d2", "d3", "d1"}));
    model.setSortKey("remainDesc");
    QCOMPARE(ids(), (QStringList{"d1", "d2", "d3"}));
    model.setDevices(fleet("2024-12-31", "2025-03-01 08:00:00"));
    QCOMPARE(ids(), (QStringList{"d2", "d1", "d3"}));
    model.setSortKey("remain");
    QCOMPARE(ids(), (QStringList{"d1", "d2", "d3"}));
    QList<DeviceRow> renamed = fleet("2024-12-31", "2025-03-01 08:00:00");
    renamed[0].name = "aaa";
    model.setDevices(renamed);
    model.setSortKey("name");
    QCOMPARE(ids(), (QStringList{"d1", "d2", "d3"}));
}

void TstDeviceListModel::rowAccessorsAndMaps()
{
    DeviceListModel model;
    DeviceRow leased = deviceRow("L", "leased");
    leased.holder = "  cust ";
    leased.folderLabel = "  ";
    leased.authPeer = " p ";
    leased.opsGroupId = 6;
    leased.folderId = 2;
    DeviceRow idle = deviceRow("I", "idle");
    idle.leaseIdle = true;
    idle.folderLabel = " F ";
    idle.isShared = true;
    idle.authPeer = "owner";
    model.setDevices({leased, idle});
    const int l = model.indexOfId("L"), i = model.indexOfId("I");
    // Blanks around a holder or folder label are trimmed on reading, and what is then empty gets a
    // placeholder. The peer further down keeps its blanks.
    QCOMPARE(model.holderAt(l), "cust");
    QCOMPARE(model.holderAt(i), "未命名");
    QCOMPARE(model.folderLabelAt(l), "常用（未分组）");
    QCOMPARE(model.folderLabelAt(i), "F");
    QCOMPARE(model.opsGroupAt(l), 6);
    QCOMPARE(model.folderIdAt(l), 2);
    QVERIFY(model.leaseIdleAt(i));
    QVERIFY(model.isSharedAt(i));
    QCOMPARE(model.authPeerAt(l), " p ");
    // Just below and just above the two valid rows. Accessors answer with empty or zero values
    // there, so callers may pass the -1 of a failed indexOfId.
    for (int bad : {-1, 2}) {
        QCOMPARE(model.idAt(bad), QString());
        QCOMPARE(model.holderAt(bad), QString());
        QCOMPARE(model.folderLabelAt(bad), QString());
        QCOMPARE(model.folderIdAt(bad), 0);
        QCOMPARE(model.opsGroupAt(bad), 0);
        QVERIFY(!model.leaseIdleAt(bad) && !model.isSharedAt(bad) && !model.onWallAt(bad));
        QVERIFY(model.rowAsMap(bad).isEmpty());
        QVERIFY(model.rowAt(bad).deviceId.isEmpty());
    }

    // idle has a peer too, but its isShared flag puts it among the received devices, so it must
    // not be counted as granted.
    QCOMPARE(model.devicesGranted().size(), 1);
    QCOMPARE(model.devicesGranted()[0].toMap().value("deviceId").toString(), "L");
    QCOMPARE(model.devicesReceived()[0].toMap().value("deviceId").toString(), "I");
    QCOMPARE(model.devicesInFolder(2).size(), 1);
    // -1 stands for all folders, while an unused id such as 7 gives an empty list.
    QCOMPARE(model.devicesInFolder(-1).size(), 2);
    QCOMPARE(model.devicesInFolder(7).size(), 0);
    model.setOnWall("L", true);
    const QVariantMap map = model.rowAsMap(l);
    // QVariantMap keeps its keys sorted, so this list is alphabetical. It also pins what is left
    // out, such as castOpen and the holder.
    QCOMPARE(map.keys(),
             (QStringList{"authPeer", "deviceId", "folderId", "isShared", "name", "onWall", "probeSeverity", "room",
                          "selected", "status"}));
    QCOMPARE(map.value("room").toString(), QString());  // stored text, no "-"
    QCOMPARE(map.value("onWall").toBool(), true);
}

void TstDeviceListModel::clear()
{
    DeviceListModel model;
    model.setDevices(deviceRows({"a", "b"}));
    model.selectAll();
    model.setOnWall("a", true);
    NoticeLog log(model);
    model.clear();
    // Clearing announces the same four notices in the same order as a reload.
    QCOMPARE(log.take(), (QStringList{"reset", "count", "selection", "wall"}));
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.selectedCount(), 0);
    QCOMPARE(model.onWallCount(), 0);
    QCOMPARE(model.indexOfId("a"), -1);
    // Clearing also forgets the flags, so the same id comes back unticked.
    model.setDevices(deviceRows({"a"}));
    QVERIFY(!model.isSelected("a"));
}

// The selection questions are answered from counts kept beside the flags; after every kind of change
// they must give what a walk over the rows gives.
void TstDeviceListModel::selectionAnswersFollowEveryChange()
{
    DeviceListModel model;
    QList<DeviceRow> rows = deviceRows({"a", "b", "c", "d", "e", "f"});
    // Even rows a, c and e are idle without a holder, odd rows b, d and f are leased, and d alone
    // is shared. Each filter and the idle question thus have devices on both sides.
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].leaseIdle = i % 2 == 0;
        rows[i].holder = rows[i].leaseIdle ? QString() : QStringLiteral("cust");
        rows[i].isShared = i == 3;
    }
    model.setDevices(rows);
    DeviceWallModel* wall = model.wall();

    // Works out the answers by walking the rows. Two sets are involved: the rows the wall model
    // currently shows, which its filters decide, and the rows whose onWall flag is set.
    const auto check = [&](const char* step) {
        QStringList picked, owned;
        // The "all" answers start false when their set is empty, so an empty wall does not count
        // as fully selected. allIdle starts true and is combined with a non-empty selection in the
        // last check.
        bool wallAll = wall->rowCount() > 0, wallAny = false, onWallAll = model.onWallCount() > 0, allIdle = true;
        for (int r = 0; r < model.rowCount(); ++r) {
            const DeviceRow row = model.rowAt(r);
            if (row.selected) {
                picked << row.deviceId;
                allIdle = allIdle && row.leaseIdle;
            }
            if (row.onWall && !row.selected)
                onWallAll = false;
        }
        for (int w = 0; w < wall->rowCount(); ++w) {
            const bool on = model.isSelected(wall->idAt(w));
            wallAll = wallAll && on;
            wallAny = wallAny || on;
        }
        QVERIFY2(model.selectedIds() == picked, step);
        QVERIFY2(model.wallAllSelected() == wallAll, step);
        QVERIFY2(model.wallAnySelected() == wallAny, step);
        QVERIFY2(model.onWallAllSelected() == onWallAll, step);
        QVERIFY2(model.selectedAllIdle() == (!picked.isEmpty() && allIdle), step);
    };

    check("start");
    model.setSelected("c", true);
    check("one idle ticked");
    model.setSelected("b", true);
    check("a leased one added");
    // Changes which rows the wall shows without touching a tick, so counts tied to the wall must
    // follow the filter as well as the selection.
    wall->setLeased(QString(), -1);
    check("wall narrowed to leased");
    model.selectWall(true);
    check("wall selected");
    model.setOnWall("b", true);
    model.setOnWall("d", true);
    check("two on the wall");
    // This also removes the tick of b, so the selection, wall and idle answers can all shift in
    // one call.
    model.setOnWall("b", false);
    check("one taken off the wall");
    model.invertWall();
    check("wall inverted");
    model.selectOnWallDevices(true);
    check("on-wall selected");
    wall->setIdle(0);
    check("wall switched to idle");
    // Nothing is ticked or unticked here, but the rows move, and the selected ids have to come
    // back in the new order.
    model.setSortKey("nameDesc");
    check("resorted");
    // These rows carry no ticks of their own, so the counts must be rebuilt from flags carried
    // over by id.
    model.setDevices(rows);
    check("reloaded");
    model.toggleGroupIds({"a", "e"});
    check("group toggled");
    // With no device ticked, selectedAllIdle has to be false although no leased device is ticked
    // either.
    model.clearSelection();
    check("cleared");
}

// Item models need no window system, so a core application is enough to run these tests.
QTEST_GUILESS_MAIN(TstDeviceListModel)
#include "tst_device_list_model.moc"
