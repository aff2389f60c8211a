// The personal folder rail over a customer session on kv-sim: the all-devices box and the top chip,
// the folder list from the backend's folders and the rows', the texts of a device row, and the sort
// controls keeping the other axis.
#include "wall_view.h"

#include <QDate>
#include <QQmlComponent>
#include <QQmlContext>

using namespace kvtest;

// One customer session, signed in by initTestCase, serves all tests, so the on-wall flags, the
// selection and the sort key carry over from one test to the next. A test that depends on that
// state therefore sets its own starting point first. Clicks and calls go into the QML rail, and
// the results are read back from DeviceListModel or from item properties. Each _data slot feeds
// the test slot of the same name, once per row.
class TestPersonalRail : public QObject {
    Q_OBJECT

    SimProcess sim{{.customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}}, .devices = 40}};
    // Declared after sim, so it is destroyed first and the view never outlives the simulator it
    // talks to.
    std::unique_ptr<WallView> wall;

    // Looked up again on each call. The rail can still be null while the page loads, which is why
    // initTestCase tests the pointer before using it.
    QQuickItem* rail() const { return wall->item(QStringLiteral("personalRail")); }
    QQuickItem* allSection() const { return findItem(rail(), QStringLiteral("railSection_all")); }
    // Dereferences the chip without a check, so it may be called only once the rail is loaded.
    QString chipText() const { return findItem(rail(), QStringLiteral("railAllChip"))->property("text").toString(); }

    // Clicks the centre of the item, converted to scene coordinates because the click is delivered
    // to the window and not to the item. An item of 24 x 20 at scene (100, 50) is hit at (112,
    // 60). Whatever lies on top at that point gets the click.
    void tap(QQuickItem* it)
    {
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier,
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }

private slots:
    void initTestCase()
    {
        // The QML types have to be registered before WallView loads any QML, and the simulator has
        // to run before its base address can be asked for.
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        wall->app.setAdvancedOpen(true);
        wall->app.setApiBase(sim.userBase());
        wall->app.setUsername(QStringLiteral("alice"));
        wall->app.login(QStringLiteral("cust-pw"));
        // Login is asynchronous, and rows in the model are the sign that it went through. At least
        // three are needed so that taking one device off the wall leaves a state that is neither
        // all nor none.
        QTRY_VERIFY_WITH_TIMEOUT(wall->devices()->rowCount() >= 3, 15000);
        QVERIFY(wall->show());
        QTRY_VERIFY(rail() && rail()->isVisible());
    }

    // Walks the box and the chip through partial, all and none. Both show the same on-wall state,
    // so they are checked together after each step.
    void allDevicesBoxAndChip()
    {
        DeviceListModel* devices = wall->devices();
        // Everything on and then one off: of n devices n - 1 stay on the wall, which has to read
        // as partial and not as on.
        devices->selectAllOnWall(true);
        devices->setOnWall(devices->idAt(0), false);
        QQuickItem* box = findItem(allSection(), QStringLiteral("sectionCheck"));
        QTRY_VERIFY(box->property("partial").toBool());
        QVERIFY(!box->property("on").toBool());
        QCOMPARE(chipText(), QStringLiteral("全选"));

        // A click on a partial box fills the wall up instead of clearing it.
        tap(box);
        QTRY_COMPARE(devices->onWallCount(), devices->rowCount());
        QVERIFY(box->property("on").toBool());
        QCOMPARE(chipText(), QStringLiteral("取消全选"));

        // Ticks the devices while all are on the wall, so that the count of 0 further down proves
        // that clearing the wall also drops the selection.
        devices->selectOnWallDevices(true);
        QCOMPARE(devices->selectedCount(), devices->rowCount());
        tap(findItem(rail(), QStringLiteral("railAllChip")));
        QTRY_COMPARE(devices->onWallCount(), 0);
        QCOMPARE(devices->selectedCount(), 0);
        QVERIFY(!box->property("partial").toBool());
        QCOMPARE(chipText(), QStringLiteral("全选"));
    }

    // The two inputs name a folder differently: backend entries carry "label", entries gathered
    // from device rows carry "name" and "count".
    void folders_data()
    {
        QTest::addColumn<QVariantList>("api");
        QTest::addColumn<QVariantList>("dev");
        QTest::addColumn<QStringList>("rows");  // "id name count"

        // "ids" stays empty because folders() compares only id, name and count.
        const auto folder = [](int id, const QString& name, int count) {
            return QVariantMap{{"id", id}, {"name", name}, {"count", count}, {"ids", QStringList()}};
        };
        // Backend order comes first and the counts come from the rows: 0 gets 2, 7 has no rows and
        // gets 0, and 9, which the backend does not list, is appended with its 3.
        QTest::newRow("an empty backend folder, then one known only from rows")
            << QVariantList{QVariantMap{{"id", 0}, {"label", "常用（未分组）"}},
                            QVariantMap{{"id", 7}, {"label", "空的"}}}
            << QVariantList{folder(0, "常用（未分组）", 2), folder(9, "行里的", 3)}
            << QStringList{"0 常用（未分组） 2", "7 空的 0", "9 行里的 3"};
        // Folder 0 is missing from the result: the backend does not list it and its row count is
        // 0.
        QTest::newRow("a backend folder without a label takes the rows' name")
            << QVariantList{QVariantMap{{"id", 9}}}
            << QVariantList{folder(0, "常用（未分组）", 0), folder(9, "行里的", 3)} << QStringList{"9 行里的 3"};
        // The rail is never without a folder: with no input the ungrouped one still appears, with
        // a count of 0.
        QTest::newRow("nothing at all") << QVariantList{} << QVariantList{} << QStringList{"0 常用（未分组） 0"};
    }

    void folders()
    {
        QFETCH(QVariantList, api);
        QFETCH(QVariantList, dev);
        QFETCH(QStringList, rows);

        QVariant result;
        // Functions written in QML take and return QVariant, so the arguments must be passed as
        // exactly that type to match. If the call failed, the result would be an empty list, which
        // no data row expects.
        QMetaObject::invokeMethod(rail(), "personalFolders", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, api),
                                  Q_ARG(QVariant, dev));
        QStringList got;
        for (const QVariant& row : result.toList()) {
            const QVariantMap m = row.toMap();
            got << QStringLiteral("%1 %2 %3").arg(m["id"].toInt()).arg(m["name"].toString()).arg(m["count"].toInt());
        }
        QCOMPARE(got, rows);
    }

    // The columns from title on are expectations; the first three are handed to the row as they
    // are.
    void rowTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("lease");
        QTest::addColumn<bool>("urgent");

        // Dates are relative to today so that the expected day counts hold whenever the test runs.
        // The time in the format has no format letters and is copied as it stands.
        const auto day = [](int n) {
            return QDate::currentDate().addDays(n).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
        };
        // 5 days left is urgent and the next case's 8 days is not, so the limit lies somewhere
        // between them.
        QTest::newRow("room shown") << "iPhone"
                                    << "A1" << day(5) << "iPhone (A1)"
                                    << "iPhone"
                                    << "剩 5 天" << true;
        QTest::newRow("常用 never shown") << "iPhone"
                                          << "常用" << day(8) << "iPhone"
                                          << "iPhone"
                                          << "剩 8 天" << false;
        // "A1" already occurs in "A1-iPhone", so the title does not repeat it in brackets. A
        // status of "-" means there is no lease to show.
        QTest::newRow("room inside the name") << "A1-iPhone"
                                              << "A1"
                                              << "-"
                                              << "A1-iPhone"
                                              << "A1-iPhone"
                                              << "—" << false;
        // A name starting with "#" still serves as the title but gives an empty nick. Day 0 counts
        // as due today whatever the hour, since only the calendar day matters.
        QTest::newRow("#id name") << "#2001"
                                  << "—" << day(0) << "#2001"
                                  << ""
                                  << "今日到期" << true;
        // With no name the title falls back to the device id, the fixed "2001" that rowTexts
        // passes in.
        QTest::newRow("no name") << ""
                                 << "" << day(-1) << "2001"
                                 << ""
                                 << "已到期" << true;
        // 17 characters: longer than 16, so cut to the first 10.
        QTest::newRow("long text without a date") << "x"
                                                  << ""
                                                  << "按月续费的长期套餐用户（企业版本）"
                                                  << "x"
                                                  << "x"
                                                  << "按月续费的长期套餐用" << false;
        // The other side of the boundary: exactly 16 characters are not cut.
        QTest::newRow("16 characters stay whole") << "x"
                                                  << ""
                                                  << "按月续费的长期套餐用户（企业版）"
                                                  << "x"
                                                  << "x"
                                                  << "按月续费的长期套餐用户（企业版）" << false;
    }

    void rowTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, room);
        QFETCH(QString, status);
        QFETCH(QString, title);
        QFETCH(QString, nick);
        QFETCH(QString, lease);
        QFETCH(bool, urgent);

        // The row is built alone, outside the rail, but with the view's engine and root context so
        // that the names it uses resolve as they do in the page.
        QQmlComponent component(wall->view->engine(), QUrl(QStringLiteral("qrc:/KvPc/DeviceTreeRow.qml")));
        // Initial properties are set before creation completes, so the bindings never see a row
        // without its values. The unique_ptr owns the row, which has no parent here.
        std::unique_ptr<QObject> row(
            component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(wall->root())},
                                                   {"deviceId", "2001"},
                                                   {"name", name},
                                                   {"room", room},
                                                   {"status", status}},
                                                  wall->view->rootContext()));
        QVERIFY2(row, qPrintable(component.errorString()));
        QCOMPARE(row->property("title").toString(), title);
        QCOMPARE(row->property("nick").toString(), nick);
        const QVariantMap described = row->property("lease").toMap();
        QCOMPARE(described["text"].toString(), lease);
        QCOMPARE(described["urgent"].toBool(), urgent);
    }

    // One sort key string holds both axes: "name" is ascending and "nameDesc" descending. Changing
    // the dimension must keep the suffix, and changing the direction must keep the dimension.
    void sortKeepsTheOtherAxis()
    {
        DeviceListModel* devices = wall->devices();
        devices->setSortKey(QStringLiteral("name"));
        QQuickItem* dir = findItem(rail(), QStringLiteral("sortDirButton"));
        QObject* popup = rail()->findChild<QObject*>(QStringLiteral("sortDimMenu"));
        // Calls the function directly instead of clicking a menu entry. The call runs
        // synchronously, so the sort key can be compared right after it.
        const auto choose = [&](const char* dimension) {
            QMetaObject::invokeMethod(rail(), "chooseDimension", Q_ARG(QVariant, QString::fromLatin1(dimension)));
        };
        tap(dir);
        QTRY_COMPARE(devices->sortKey(), QStringLiteral("nameDesc"));
        // The menu is opened for real so that the later check can show that choosing a dimension
        // closes it.
        tap(findItem(rail(), QStringLiteral("sortDimButton")));
        QTRY_VERIFY(popup->property("visible").toBool());
        choose("remain");
        QCOMPARE(devices->sortKey(), QStringLiteral("remainDesc"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        tap(dir);
        QTRY_COMPARE(devices->sortKey(), QStringLiteral("remain"));
        choose("name");
        QCOMPARE(devices->sortKey(), QStringLiteral("name"));
    }
};

// Supplies main() for the class. The moc include after it is needed because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_MAIN(TestPersonalRail)
#include "tst_personal_rail.moc"
