// The personal folder rail over a customer session on kv-sim: the all-devices box and the top chip,
// the folder list from the backend's folders and the rows', the texts of a device row, the sort
// controls keeping the other axis and closing from their own button, the highlighted group, and the
// folder menu with the prompts it opens.
#include "recorded_request.h"
#include "wall_view.h"

#include <QDate>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>

using namespace kvtest;

// Drives the wall page with mouse clicks and by calling QML functions, then compares the rail's
// properties with the device model, the app state and the requests kv-sim recorded. One signed-in
// session serves the whole run: initTestCase builds it, and the tests share it, so a closed
// section, a sort key or a deleted folder carries over to the tests that follow. The helpers wait
// on the event loop, since layout, popups and backend answers arrive later than the call that
// causes them. The tests folders and rowTexts do not depend on the account's data: they pass their
// own values to a rail function and to a newly created row.
class TestPersonalRail : public QObject {
    Q_OBJECT

    SimProcess sim{{.customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}}, .devices = 40}};
    // Declared after sim, so it is destroyed first: the page and its session are gone before the
    // simulator they talk to. It stays null until initTestCase has registered the QML types.
    std::unique_ptr<WallView> wall;

    // Looked up again on each call, so no pointer is held from one test to the next.
    QQuickItem* rail() const { return wall->item(QStringLiteral("personalRail")); }
    QQuickItem* allSection() const { return findItem(rail(), QStringLiteral("railSection_all")); }
    QString chipText() const { return findItem(rail(), QStringLiteral("railAllChip"))->property("text").toString(); }

    void tap(QQuickItem* it, Qt::MouseButton button = Qt::LeftButton)
    {
        // Clicks the middle of the item, mapped to window coordinates: an item 40 wide and 20 high
        // whose corner is at (100, 50) is clicked at (120, 60). The item has to be on screen,
        // because the click goes to the window and not to the item itself.
        QTest::mouseClick(wall->view.get(), button, Qt::NoModifier,
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
    }

    QObject* prompt() const { return wall->root()->findChild<QObject*>(QStringLiteral("wallPrompt")); }
    QObject* railMenu() const { return wall->root()->findChild<QObject*>(QStringLiteral("railMenu")); }
    // Closes the all-devices section, so that the sections below it are on screen.
    void showSections()
    {
        // The arguments go in as QVariant, because the untyped parameters of a QML function are
        // matched by that type; a plain QString or bool would not find the method.
        QMetaObject::invokeMethod(rail(), "setOpen", Q_ARG(QVariant, QStringLiteral("all")), Q_ARG(QVariant, false));
        // Closing the section moves the headers up with a later layout, so this polls until a
        // point 32 below the top of the granted header lies above the window's lower edge. Only
        // then can a click reach it.
        QTRY_VERIFY(header(QStringLiteral("agranted"))->mapToScene(QPointF(0, 32)).y() < wall->view->height());
    }

    QQuickItem* header(const QString& key) const
    {
        // Searches inside the section first, because the name sectionHeader is looked for within
        // each section. Keys used here are all, agranted, and f followed by a folder id, such as
        // f0 for the ungrouped one.
        return findItem(findItem(rail(), QStringLiteral("railSection_") + key), QStringLiteral("sectionHeader"));
    }
    bool highlighted(const QString& key) const
    {
        return findItem(rail(), QStringLiteral("railSection_") + key)->property("highlighted").toBool();
    }

    // The first folder of the customer above the ungrouped one.
    int firstFolder() const
    {
        // The ungrouped folder has id 0 and is skipped: with the ids 0, 7 and 9 the result is 7.
        // The answer changes as folders are created and deleted, so tests that need one particular
        // folder keep the id in a local.
        for (const QVariant& g : wall->app.deviceGroups())
            if (g.toMap().value(QStringLiteral("id")).toInt() > 0)
                return g.toMap().value(QStringLiteral("id")).toInt();
        // No folder of the customer's own. As real ids are above 0, callers can test for success
        // with a comparison against 0.
        return -1;
    }

    // The entry ids of the folder menu opened by a right click on the section's header.
    QStringList folderMenuIds(const QString& key)
    {
        // The rail lays a changed folder list out before the next frame: tap where it is then.
        QSignalSpy swapped(wall->view.get(), &QQuickWindow::frameSwapped);
        // Asks for a frame, as an idle window may not draw one and the wait below would then run
        // out.
        wall->view->update();
        // On a timeout the list is empty, which matches no expected menu, so the caller's
        // comparison fails instead of a click landing on an old position.
        if (!swapped.wait(5000))
            return {};
        // The right button opens the menu; a left click on the same header would change the
        // highlight instead.
        tap(header(key), Qt::RightButton);
        if (!QTest::qWaitFor([&] { return railMenu()->property("visible").toBool(); }, 5000))
            return {};
        QStringList ids;
        // Keeps the order of the menu's model, so callers check the sequence of the entries and
        // not just their presence.
        for (const QVariant& row : railMenu()->property("model").toList())
            ids << row.toMap().value(QStringLiteral("id")).toString();
        // The menu is still open here. The caller has to choose an entry or close it before the
        // next click on the rail.
        return ids;
    }

    // As a tap on the entry does: the choice, then the menu closes.
    void chooseFolderEntry(const QString& id)
    {
        // Raised by name with the entry's id, so the test does not need the position of the entry
        // in the popup.
        QMetaObject::invokeMethod(railMenu(), "activated", Q_ARG(QString, id));
        QMetaObject::invokeMethod(railMenu(), "close");
    }

    // Types text into the open prompt and accepts it, as its 确定 does.
    void acceptPrompt(const QString& text)
    {
        // The prompt may open after the event that asked for it. Setting the text once it is
        // visible keeps the value from being written into a prompt that is not yet open.
        QTRY_VERIFY(prompt()->property("visible").toBool());
        prompt()->setProperty("textValue", text);
        QMetaObject::invokeMethod(prompt(), "confirm");
        // Returns only when the prompt is gone, so that the next step does not act on a page still
        // covered by it.
        QTRY_VERIFY(!prompt()->property("visible").toBool());
    }

private slots:
    void initTestCase()
    {
        // Has to come before the WallView is created, because its QML can only use types that are
        // already registered.
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        wall->app.setAdvancedOpen(true);
        // Set before login, so that the sign-in request goes to the simulator.
        wall->app.setApiBase(sim.userBase());
        wall->app.setUsername(QStringLiteral("alice"));
        wall->app.login(QStringLiteral("cust-pw"));
        // Login and the device list are asynchronous, hence the long limit. The page is shown only
        // after this and the folder check.
        QTRY_VERIFY_WITH_TIMEOUT(wall->devices()->rowCount() >= 3, 15000);
        // highlightAndDeletingIt needs a real folder to delete, so the setup fails here if the
        // account has none.
        QTRY_VERIFY_WITH_TIMEOUT(firstFolder() > 0, 10000);
        QVERIFY(wall->show());
        QTRY_VERIFY(rail() && rail()->isVisible());
    }

    // Runs before each test function and each data row. Tests that count requests, such as the
    // single group_del below, rely on starting without those of an earlier test.
    void init() { sim.reset(); }

    void allDevicesBoxAndChip()
    {
        DeviceListModel* devices = wall->devices();
        devices->selectAllOnWall(true);
        // One device off and the rest on gives the mixed state: with 10 rows, 9 are on the wall,
        // so the box is partial and not on.
        devices->setOnWall(devices->idAt(0), false);
        QQuickItem* box = findItem(allSection(), QStringLiteral("sectionCheck"));
        QTRY_VERIFY(box->property("partial").toBool());
        QVERIFY(!box->property("on").toBool());
        QCOMPARE(chipText(), QStringLiteral("全选"));

        // From the partial state a tap fills the wall up; it does not empty it. The chip's text
        // then turns into the opposite action.
        tap(box);
        QTRY_COMPARE(devices->onWallCount(), devices->rowCount());
        QVERIFY(box->property("on").toBool());
        QCOMPARE(chipText(), QStringLiteral("取消全选"));

        // Selects the devices first, so that the zero after the chip's tap shows that leaving the
        // wall also deselects them.
        devices->selectOnWallDevices(true);
        QCOMPARE(devices->selectedCount(), devices->rowCount());
        tap(findItem(rail(), QStringLiteral("railAllChip")));
        QTRY_COMPARE(devices->onWallCount(), 0);
        QCOMPARE(devices->selectedCount(), 0);
        // None on the wall counts as off, not as partial, and the chip offers 全选 again.
        QVERIFY(!box->property("partial").toBool());
        QCOMPARE(chipText(), QStringLiteral("全选"));
    }

    void folders_data()
    {
        QTest::addColumn<QVariantList>("api");
        QTest::addColumn<QVariantList>("dev");
        QTest::addColumn<QStringList>("rows");  // "id name count"

        // A folder as counted from the device rows. These use the key name, while the backend's
        // folders below use label, and the merge has to read both.
        const auto folder = [](int id, const QString& name, int count) {
            return QVariantMap{{"id", id}, {"name", name}, {"count", count}, {"ids", QStringList()}};
        };
        // Folder 0 is in both lists and takes its count of 2 from the rows. Folder 7 is only in
        // the backend's list, so it stays with a count of 0. Folder 9 is only in the rows and is
        // added at the end.
        QTest::newRow("an empty backend folder, then one known only from rows")
            << QVariantList{QVariantMap{{"id", 0}, {"label", "常用（未分组）"}},
                            QVariantMap{{"id", 7}, {"label", "空的"}}}
            << QVariantList{folder(0, "常用（未分组）", 2), folder(9, "行里的", 3)}
            << QStringList{"0 常用（未分组） 2", "7 空的 0", "9 行里的 3"};
        // The ungrouped folder is left out here: the backend does not list it and no row is in it.
        // Folder 9 has no label, so the name from the rows fills in.
        QTest::newRow("a backend folder without a label takes the rows' name")
            << QVariantList{QVariantMap{{"id", 9}}}
            << QVariantList{folder(0, "常用（未分组）", 0), folder(9, "行里的", 3)} << QStringList{"9 行里的 3"};
        // With both lists empty the rail still gets the ungrouped folder with a count of 0, so the
        // list has one row.
        QTest::newRow("nothing at all") << QVariantList{} << QVariantList{} << QStringList{"0 常用（未分组） 0"};
    }

    void folders()
    {
        QFETCH(QVariantList, api);
        QFETCH(QVariantList, dev);
        QFETCH(QStringList, rows);

        QVariant result;
        // Calls the merge directly with the table's lists. The QML function returns a var, which
        // arrives as a QVariant holding the list.
        QMetaObject::invokeMethod(rail(), "personalFolders", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, api),
                                  Q_ARG(QVariant, dev));
        QStringList got;
        for (const QVariant& row : result.toList()) {
            const QVariantMap m = row.toMap();
            // Flattens a row to the form of the table, such as "7 空的 0", so that one comparison
            // covers ids, names, counts and order.
            got << QStringLiteral("%1 %2 %3").arg(m["id"].toInt()).arg(m["name"].toString()).arg(m["count"].toInt());
        }
        QCOMPARE(got, rows);
    }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("lease");
        QTest::addColumn<bool>("urgent");

        // Dates are relative to today, so the expected texts hold on whatever day the test runs.
        // The time is fixed at 10:00 for each.
        const auto day = [](int n) {
            return QDate::currentDate().addDays(n).toString(QStringLiteral("yyyy-MM-dd 10:00:00"));
        };
        // Five days left is urgent and, in the next row, eight days is not, so the limit lies
        // somewhere between the two.
        QTest::newRow("room shown") << "iPhone"
                                    << "A1" << day(5) << "iPhone (A1)"
                                    << "iPhone"
                                    << "剩 5 天" << true;
        QTest::newRow("常用 never shown") << "iPhone"
                                          << "常用" << day(8) << "iPhone"
                                          << "iPhone"
                                          << "剩 8 天" << false;
        // The room A1 is already part of A1-iPhone, so the title does not repeat it in brackets. A
        // status of "-" becomes a dash and is not urgent.
        QTest::newRow("room inside the name") << "A1-iPhone"
                                              << "A1"
                                              << "-"
                                              << "A1-iPhone"
                                              << "A1-iPhone"
                                              << "—" << false;
        // A name that is only # and the id stays as the title but gives no nick. A lease ending
        // today reads as due today even when 10:00 has passed.
        QTest::newRow("#id name") << "#2001"
                                  << "—" << day(0) << "#2001"
                                  << ""
                                  << "今日到期" << true;
        // Without a name the title falls back to the device id, which rowTexts sets to 2001 for
        // each row.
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
        // The other side of the limit: at exactly 16 characters, brackets included, the text is
        // kept whole.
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

        QQmlComponent component(wall->view->engine(), QUrl(QStringLiteral("qrc:/KvPc/DeviceTreeRow.qml")));
        // The values go in as initial properties, so the row's bindings have them from the start.
        // The caller owns the created object, and the unique_ptr deletes it at the end of the data
        // row.
        std::unique_ptr<QObject> row(
            component.createWithInitialProperties({{"page", QVariant::fromValue<QObject*>(wall->root())},
                                                   {"deviceId", "2001"},
                                                   {"name", name},
                                                   {"room", room},
                                                   {"status", status}},
                                                  wall->view->rootContext()));
        // Creation returns null when the QML fails to load, and the component's error text then
        // says why.
        QVERIFY2(row, qPrintable(component.errorString()));
        QCOMPARE(row->property("title").toString(), title);
        QCOMPARE(row->property("nick").toString(), nick);
        const QVariantMap described = row->property("lease").toMap();
        QCOMPARE(described["text"].toString(), lease);
        QCOMPARE(described["urgent"].toBool(), urgent);
    }

    void sortKeepsTheOtherAxis()
    {
        DeviceListModel* devices = wall->devices();
        // A fixed start, name ascending, as the sort key is shared state that an earlier test
        // could have changed.
        devices->setSortKey(QStringLiteral("name"));
        QQuickItem* dir = findItem(rail(), QStringLiteral("sortDirButton"));
        QObject* popup = rail()->findChild<QObject*>(QStringLiteral("sortDimMenu"));
        // Calls the function of the rail by name, which picks a dimension without aiming at a
        // popup entry.
        const auto choose = [&](const char* dimension) {
            QMetaObject::invokeMethod(rail(), "chooseDimension", Q_ARG(QVariant, QString::fromLatin1(dimension)));
        };
        tap(dir);
        QTRY_COMPARE(devices->sortKey(), QStringLiteral("nameDesc"));
        tap(findItem(rail(), QStringLiteral("sortDimButton")));
        QTRY_VERIFY(popup->property("visible").toBool());
        // The direction survives the change of dimension: nameDesc becomes remainDesc, not remain.
        choose("remain");
        QCOMPARE(devices->sortKey(), QStringLiteral("remainDesc"));
        QTRY_VERIFY(!popup->property("visible").toBool());
        tap(dir);
        QTRY_COMPARE(devices->sortKey(), QStringLiteral("remain"));
        // The same for the ascending direction: remain becomes name, without the Desc ending.
        choose("name");
        QCOMPARE(devices->sortKey(), QStringLiteral("name"));
    }

    // The dimension popup closes from its own button and from a press elsewhere on the page.
    void sortPopupCloses()
    {
        QQuickItem* button = findItem(rail(), QStringLiteral("sortDimButton"));
        QObject* popup = rail()->findChild<QObject*>(QStringLiteral("sortDimMenu"));
        tap(button);
        QTRY_VERIFY(popup->property("visible").toBool());
        // The press lies outside the popup and on the button that opens it, so closing on the
        // press and then toggling on the click could open it again.
        tap(button);
        QTRY_VERIFY(!popup->property("visible").toBool());
        // Lets pending events run, so that a popup reopened by the same click would be seen by the
        // next check.
        QTest::qWait(0);
        QVERIFY(!popup->property("visible").toBool());

        tap(button);
        QTRY_VERIFY(popup->property("visible").toBool());
        wall->click(QPointF(wall->item(QStringLiteral("wallHost"))->width() / 2, 300));
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // A left click on a header highlights that group only; deleting the highlighted folder returns the
    // highlight to all devices.
    void highlightAndDeletingIt()
    {
        const int folder = firstFolder();
        // Section keys of folders are f and the id, so folder 7 has the key f7.
        const QString key = QStringLiteral("f%1").arg(folder);
        showSections();
        QVERIFY(highlighted(QStringLiteral("all")));
        // The section key is agranted, but the page's lens takes the value granted.
        tap(header(QStringLiteral("agranted")));
        QTRY_VERIFY(highlighted(QStringLiteral("agranted")));
        QVERIFY(!highlighted(QStringLiteral("all")));
        QCOMPARE(wall->root()->property("authLens").toString(), QStringLiteral("granted"));

        // Choosing a folder sets focusFolderId and empties the lens, so the two kinds of highlight
        // do not hold at the same time.
        tap(header(key));
        QTRY_VERIFY(highlighted(key));
        QVERIFY(!highlighted(QStringLiteral("agranted")) && !highlighted(QStringLiteral("all")));
        QCOMPARE(wall->root()->property("focusFolderId").toInt(), folder);
        QCOMPARE(wall->root()->property("authLens").toString(), QString());

        QCOMPARE(folderMenuIds(key), (QStringList{"create", "rename", "delete"}));
        chooseFolderEntry(QStringLiteral("delete"));
        // Checked without waiting: the page drops the focus as the entry is chosen, before the
        // backend has answered.
        QCOMPARE(wall->root()->property("focusFolderId").toInt(), -1);
        QVERIFY(highlighted(QStringLiteral("all")));
        QTRY_COMPARE(sim.requests(QStringLiteral("client/group_del")).size(), 1);
        QCOMPARE(kvtest::recordedValue(sim.requests(QStringLiteral("client/group_del")).first().toObject(), "id"),
                 QString::number(folder));
        // Waits for the refreshed folder list. The deleted id must no longer come first, whether
        // another folder follows or none is left and the result is -1.
        QTRY_VERIFY(firstFolder() != folder);
    }

    // All devices and the ungrouped folder offer only 新建分组; a folder also 改名 and 删除, each
    // through its prompt to its request.
    void folderMenu()
    {
        showSections();
        QCOMPARE(folderMenuIds(QStringLiteral("all")), QStringList{"create"});
        // folderMenuIds leaves its menu open, and the next call would otherwise see the old one as
        // already visible.
        QMetaObject::invokeMethod(railMenu(), "close");
        QCOMPARE(folderMenuIds(QStringLiteral("f0")), QStringList{"create"});
        chooseFolderEntry(QStringLiteral("create"));
        QCOMPARE(prompt()->property("kind").toString(), QStringLiteral("groupCreate"));
        QCOMPARE(prompt()->property("titleText").toString(), QStringLiteral("新建分组"));
        QCOMPARE(prompt()->property("hintText").toString(), QStringLiteral("1–30 字，上限 50 个"));
        QCOMPARE(prompt()->property("placeholder").toString(), QStringLiteral("文件夹名"));
        acceptPrompt(QStringLiteral("新夹"));
        QTRY_COMPARE(sim.requests(QStringLiteral("client/group")).size() > 0, true);
        // The first recorded POST on a route. The filter is needed because fetching the folder
        // list also uses client/group. An empty object means that none has arrived yet, which lets
        // the QTRY checks poll again.
        const auto posted = [&](const QString& route) {
            for (const QJsonValue& r : sim.requests(route))
                if (r.toObject().value(QStringLiteral("method")).toString() == QLatin1String("POST"))
                    return r.toObject();
            return QJsonObject();
        };
        QTRY_COMPARE(kvtest::recordedValue(posted(QStringLiteral("client/group")), "name"), QStringLiteral("新夹"));

        const int folder = firstFolder();
        // Clears the focus first, so that the check after the choice proves that the rename entry
        // itself set it to this folder.
        wall->root()->setProperty("focusFolderId", -1);
        QCOMPARE(folderMenuIds(QStringLiteral("f%1").arg(folder)), (QStringList{"create", "rename", "delete"}));
        chooseFolderEntry(QStringLiteral("rename"));
        QCOMPARE(wall->root()->property("focusFolderId").toInt(), folder);
        QCOMPARE(prompt()->property("kind").toString(), QStringLiteral("groupRename"));
        QCOMPARE(prompt()->property("titleText").toString(), QStringLiteral("改名"));
        QCOMPARE(prompt()->property("hintText").toString(), QStringLiteral("新名称"));
        // The field starts empty and is not filled with the old name.
        QCOMPARE(prompt()->property("textValue").toString(), QString());
        acceptPrompt(QStringLiteral("改后"));
        QTRY_COMPARE(kvtest::recordedValue(posted(QStringLiteral("client/group_put")), "name"), QStringLiteral("改后"));
        QCOMPARE(kvtest::recordedValue(posted(QStringLiteral("client/group_put")), "id"), QString::number(folder));
        // Puts the highlight back on all devices, since the page lives on after this test.
        wall->root()->setProperty("focusFolderId", -1);
    }
};

// Supplies main and runs the private slots in the order they are declared. The moc include below
// is needed because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestPersonalRail)
#include "tst_personal_rail.moc"
