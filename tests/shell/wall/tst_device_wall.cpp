// The device wall page over a staff session on kv-sim: marquee and modifier selection, the click zones
// of a card in both orientations, wall and table over one selection, and chips that reach the backend.
#include "wall_view.h"

#include <QSignalSpy>
#include <QWheelEvent>

using namespace kvtest;

namespace {

// Makes id lists comparable as sets, since neither the selection nor the wall has to list devices
// in the same order.
QStringList sorted(QStringList ids)
{
    ids.sort();
    return ids;
}

}  // namespace

// All cases share one window and one staff session, so what a case changes stays changed unless
// init() or the case itself puts it back. init() restores the orientation, the view mode, the
// selection and the menu, but not the card size, the scope or the chosen customer. idleScopeChips,
// for one, ends with the scope at "leased".
class TestDeviceWall : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 40}};
    // Declared after the simulator and therefore destroyed before it, so the session ends while
    // its server still exists.
    std::unique_ptr<WallView> wall;

    // The wall point of a card's top left corner (inside the cell's margin) for grid index i.
    QPointF cardAt(int i, qreal dx = 0, qreal dy = 0) const
    {
        // The column count follows from the layout, so positions are worked out anew on each call.
        // With 3 columns of 148 by 292 px cells, index 4 is column 1 of row 1 and its corner is at
        // (158, 302). This holds only while the grid is scrolled to the top.
        const int cols = wall->columns();
        return QPointF((i % cols) * wall->cellW() + 10 + dx, (i / cols) * wall->cellH() + 10 + dy);
    }

    // Turns grid positions into device ids as the wall shows them now. After a filter change the
    // same index can mean another device, so ids needed later must be taken beforehand.
    QStringList ids(const QList<int>& indices) const
    {
        QStringList out;
        for (int i : indices)
            out << wall->idAt(i);
        return sorted(out);
    }

    // Selects through the model instead of by clicks, so that a case exercises just its own
    // gesture. Positions are translated with the wall's idAt() because the wall can show fewer
    // devices than the model holds.
    void selectOnly(const QList<int>& indices)
    {
        QStringList picked;
        for (int i : indices)
            picked << wall->idAt(i);
        wall->devices()->selectIds(picked, false);
    }

    QStringList selection() const { return sorted(wall->devices()->selectedIds()); }

    // Waits until both the grid and a card have taken the new size; a click computed from the new
    // cell size could otherwise land on the old layout. The card is 20 px lower than its cell, 10
    // px of margin above and below.
    void setPose(const QString& pose)
    {
        wall->root()->setProperty("thumbPose", pose);
        QTRY_COMPARE(wall->item(QStringLiteral("wallGrid"))->property("cellHeight").toInt(), wall->cellH());
        QTRY_COMPARE(wall->item(QStringLiteral("cardFace"))->height(), qreal(wall->cellH() - 20));
    }

private slots:
    void initTestCase()
    {
        // The QML types must be registered before the view loads QML that uses them.
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        QVERIFY(wall->signIn(sim, QStringLiteral("ops"), QStringLiteral("staff-pw")));
        QVERIFY(wall->show());
        QTRY_VERIFY(wall->wall()->rowCount() >= 16);
        // The box cases need cards 0, 1 and 2 side by side. With fewer columns, card 2 would start
        // a new row and card cols + 2 would not lie in the second one.
        QVERIFY(wall->columns() >= 3);
    }

    // Runs before each data row as well as each plain case. The warning filter belongs here and
    // not in initTestCase() because Qt Test drops it when a test function ends.
    void init()
    {
        // No chip, zone or filter change of the wall may make QML complain.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^(qrc:/|DelegateModel::)")));
        setPose(QStringLiteral("portrait"));
        wall->root()->setProperty("viewMode", QStringLiteral("wall"));
        wall->app.clearSelection();
        // A menu left open by the previous case would take the next click to close itself.
        QMetaObject::invokeMethod(wall->item(QStringLiteral("deviceMenu")), "close");
    }

    // The numbers are for md cards in portrait: card 0 spans x from 0 to 128 and card 1 starts at
    // 148. A box that ends at (160, 90) therefore reaches 12 px into card 1 and stays in the first
    // row.
    void marquee_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QList<int>>("after");

        // Points relative to card 0's top left corner; the cell margin is 10 px all round.
        QTest::newRow("box over two cards replaces the selection")
            << QList<int>{5} << QPointF(-8, -8) << QPointF(160, 90) << false << QList<int>{0, 1};
        // The box ends exactly on the corner of card 0, sharing a single point with it, and that
        // is enough.
        QTest::newRow("touching an edge counts")
            << QList<int>{3} << QPointF(-10, -10) << QPointF(0, 0) << false << QList<int>{0};
        // One pixel less than the row above. The box is still 9 px wide, so it counts as a box and
        // not as a click, and a box without cards replaces the selection with nothing.
        QTest::newRow("the margin never counts and an empty box clears")
            << QList<int>{3} << QPointF(-10, -10) << QPointF(-1, -1) << false << QList<int>{};
        // Card 5 lies outside the box and stays selected, unlike in the first row.
        QTest::newRow("ctrl adds") << QList<int>{5} << QPointF(-8, -8) << QPointF(160, 90) << true
                                   << QList<int>{0, 1, 5};
        // The same empty box that cleared the selection two rows above, now with ctrl held.
        QTest::newRow("ctrl over empty space changes nothing")
            << QList<int>{5} << QPointF(-10, -10) << QPointF(-1, -1) << true << QList<int>{5};
        // On the caption: a click there would toggle card 0 off, a box keeps it as the only one.
        QTest::newRow("7 px is a box") << QList<int>{0, 4} << QPointF(10, 250) << QPointF(17, 250) << false
                                       << QList<int>{0};
        // Together with the row above this fixes the limit between click and box. The same press
        // and one pixel less of travel toggle card 0 off and leave card 4, where the box selected
        // card 0 and dropped card 4.
        QTest::newRow("6 px is a click") << QList<int>{0, 4} << QPointF(10, 250) << QPointF(16, 250) << false
                                         << QList<int>{4};
    }

    void marquee()
    {
        QFETCH(QList<int>, before);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(bool, ctrl);
        QFETCH(QList<int>, after);

        // The starting selection is checked too, so that a failed setup is not blamed on the drag.
        selectOnly(before);
        QCOMPARE(selection(), ids(before));
        const QPointF origin = cardAt(0);
        wall->drag(origin + from, origin + to, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        QTRY_COMPARE(selection(), ids(after));
        // The rubber band must be gone once the button is released.
        QVERIFY(!wall->item(QStringLiteral("marqueeBox"))->isVisible());
    }

    void boxAcrossRows()
    {
        // The expected indices are built from the column count, so the case does not depend on the
        // window's width. With 5 columns the box runs from card 1 to card 7 and takes 1, 2, 6 and
        // 7.
        const int cols = wall->columns();
        // From the middle of card 1 to the middle of card cols + 2: a 2 by 2 block of cards.
        wall->drag(cardAt(1, 60, 100), cardAt(cols + 2, 60, 100));
        QTRY_COMPARE(selection(), ids({1, 2, cols + 1, cols + 2}));
    }

    void clickZones_data()
    {
        QTest::addColumn<QString>("pose");
        QTest::addColumn<QPointF>("at");  // relative to card 0's top left corner
        QTest::addColumn<bool>("selects");
        QTest::addColumn<bool>("opensCast");

        // Portrait md card: 128 wide, screen 228 high, caption 44 below it.
        QTest::newRow("portrait caption toggles") << "portrait" << QPointF(30, 250) << true << false;
        // 4 px from the card's right edge at 128, and still part of the caption, which spans y
        // from 228 to 272.
        QTest::newRow("portrait caption right end toggles for staff")
            << "portrait" << QPointF(124, 250) << true << false;
        QTest::newRow("portrait screen opens the viewer") << "portrait" << QPointF(60, 120) << false << true;
        QTest::newRow("portrait menu button neither") << "portrait" << QPointF(109, 16) << false << false;
        // Landscape md card: 220 wide, 104 high, side bar the rightmost 36 px.
        QTest::newRow("landscape side bar top toggles") << "landscape" << QPointF(200, 2) << true << false;
        // Near the lower right corner of the 220 by 104 card. With the row above it shows that the
        // bar toggles over its full height.
        QTest::newRow("landscape side bar bottom toggles") << "landscape" << QPointF(215, 102) << true << false;
        // The side bar starts at x = 220 - 36 = 184, so this point is 19 px to its left, just as
        // 109 is 19 px from the right edge of the portrait card.
        QTest::newRow("landscape menu button left of the side bar")
            << "landscape" << QPointF(165, 16) << false << false;
        QTest::newRow("landscape screen opens the viewer") << "landscape" << QPointF(80, 60) << false << true;
    }

    // Both effects are checked for each point, so a click that opens the viewer and also selects
    // the card fails, as does one on the menu button that does either.
    void clickZones()
    {
        QFETCH(QString, pose);
        QFETCH(QPointF, at);
        QFETCH(bool, selects);
        QFETCH(bool, opensCast);

        setPose(pose);
        // An earlier row may have left the same message here, which would look like this click's
        // doing.
        wall->app.setStatusText(QString());
        wall->click(cardAt(0) + at);
        // The click is delivered synchronously, so its effect (or its absence) is there at once.
        QCOMPARE(selection(), selects ? ids({0}) : QStringList());
        // Without a viewer program beside the test, opening one ends with this status text.
        QCOMPARE(wall->app.statusText() == QStringLiteral("投屏组件缺失，请重新安装"), opensCast);
    }

    void wheelScrollsWithinBounds()
    {
        QQuickItem* grid = wall->item(QStringLiteral("wallGrid"));
        // The content must overhang the view by more than 240 px, or the first step below would
        // already be stopped by the end of the list.
        QTRY_VERIFY(grid->property("contentHeight").toReal() > grid->height() + 240);
        // Builds a plain mouse wheel event: an angle but no pixel distance, and no scroll phase as
        // a touchpad would send. It goes straight to the window.
        const auto wheel = [&](int dy) {
            const QPointF at = wall->onWall(QPointF(200, 200));
            QWheelEvent event(at, at, QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(wall->view.get(), &event);
        };
        // A negative angle scrolls down, and 240 units, two notches of a usual wheel, move the
        // content by 240 px.
        wheel(-240);
        QTRY_COMPARE(grid->property("contentY").toReal(), 240.0);
        // Far more than the content is long: the position must stop where the last row meets the
        // lower edge.
        wheel(-100000);
        QTRY_COMPARE(grid->property("contentY").toReal(), grid->property("contentHeight").toReal() - grid->height());
        // Stops at the top in the same way. It also leaves the grid where cardAt() needs it for
        // the cases that follow.
        wheel(100000);
        QTRY_COMPARE(grid->property("contentY").toReal(), 0.0);
    }

    void tableKeepsSelection()
    {
        // From the margin before card 0 to 20 px inside card 2, so the box takes the first three
        // cards of the top row.
        wall->drag(cardAt(0, -8, -8), cardAt(2, 20, 20));
        // The ids are noted while the wall is showing; the comparison after the switch to the
        // table uses these and not positions.
        const QStringList picked = ids({0, 1, 2});
        QTRY_COMPARE(selection(), picked);
        QQuickItem* rail = wall->item(QStringLiteral("staffRail"));
        QVERIFY(rail->isVisible());

        wall->clickChip(QStringLiteral("明细"));
        QTRY_VERIFY(wall->item(QStringLiteral("deviceTable"))->isVisible());
        QVERIFY(!rail->isVisible());
        QVERIFY(!wall->item(QStringLiteral("wallHost"))->isVisible());
        QCOMPARE(selection(), picked);
        QVERIFY(!findText(wall->root(), QStringLiteral("竖")));

        // The table's check box of the first line toggles that device.
        QQuickItem* check = topmost(wall->root(), QStringLiteral("tableCheck"));
        QVERIFY(check);
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier, check->mapToScene(QPointF(7, 7)).toPoint());
        // Device 0 is the one that drops out, so the first line of the table is the same device as
        // the first card of the wall.
        QTRY_COMPARE(selection(), ids({1, 2}));

        // Back on the wall, the change made in the table must still be there: both views work on
        // one selection.
        wall->clickChip(QStringLiteral("画面"));
        QTRY_VERIFY(rail->isVisible());
        QVERIFY(wall->item(QStringLiteral("wallHost"))->isVisible());
        QCOMPARE(selection(), ids({1, 2}));
    }

    // Width and height are those of the grid cell, including 10 px of margin on all sides. A
    // portrait cell is screen + 44 px caption + 20, for md 228 + 44 + 20 = 292. In landscape the
    // bar sits beside the screen, so the height is just screen + 20, for md 104 + 20 = 124.
    void cardGeometry_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("pose");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("screen");

        QTest::newRow("sm portrait") << "sm"
                                     << "portrait" << 105 << 215 << 151;
        QTest::newRow("md portrait") << "md"
                                     << "portrait" << 148 << 292 << 228;
        QTest::newRow("lg portrait") << "lg"
                                     << "portrait" << 212 << 405 << 341;
        QTest::newRow("sm landscape") << "sm"
                                      << "landscape" << 167 << 82 << 62;
        QTest::newRow("md landscape") << "md"
                                      << "landscape" << 240 << 124 << 104;
        QTest::newRow("lg landscape") << "lg"
                                      << "landscape" << 350 << 185 << 165;
    }

    void cardGeometry()
    {
        QFETCH(QString, size);
        QFETCH(QString, pose);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, screen);

        // The size is set before the orientation so that the waits in setPose() cover both
        // changes.
        wall->root()->setProperty("thumbSize", size);
        setPose(pose);
        QCOMPARE(wall->cellW(), width);
        QCOMPARE(wall->cellH(), height);
        QCOMPARE(wall->root()->property("wallScreenH").toInt(), screen);
        QQuickItem* grid = wall->item(QStringLiteral("wallGrid"));
        QTRY_COMPARE(grid->property("cellWidth").toInt(), width);
        // init() does not reset the size, and the pixel positions in the other cases are for md
        // cards.
        wall->root()->setProperty("thumbSize", QStringLiteral("md"));
    }

    // Idle scope: the selection is cleared, and the idle chips are offered only while every selected
    // device is idle.
    void idleScopeChips()
    {
        QTRY_VERIFY(!wall->app.opsGroups().isEmpty());  // loaded after the device list
        // Something has to be selected first, or the check that the scope change clears the
        // selection would prove nothing.
        selectOnly({0});
        wall->clickChip(QStringLiteral("空闲"));
        QTRY_COMPARE(wall->root()->property("staffScope").toString(), QStringLiteral("idle"));
        QCOMPARE(selection(), QStringList());
        QCOMPARE(wall->root()->property("focusOpsGroup").toInt(), 1);  // kv-sim's work group of kind 0, the inbox
        QVERIFY(wall->root()->property("viewingInbox").toBool());
        // The rail lists the work groups with their counts, the inbox marked.
        QStringList railGroups;
        // A lambda cannot name itself, so it is passed to itself to walk the item tree. An item
        // with both a count and a label is taken for a row of the rail; hidden ones are left out.
        const auto visit = [&](auto&& self, QQuickItem* it) -> void {
            if (it->property("count").isValid() && it->property("label").isValid() && it->isVisible()) {
                railGroups << it->property("label").toString();
                if (it->property("label").toString() == QStringLiteral("待检收件箱"))
                    QVERIFY(it->property("current").toBool());
            }
            for (QQuickItem* child : it->childItems())
                self(self, child);
        };
        visit(visit, wall->item(QStringLiteral("staffRail")));
        QStringList expected;
        for (const QVariant& group : wall->app.opsGroups())
            expected << group.toMap().value(QStringLiteral("name")).toString();
        // Compared unsorted: the rail must show the groups in the backend's order, with no other
        // counted rows visible among them.
        QCOMPARE(railGroups, expected);
        QQuickItem* sell = findText(wall->root(), QStringLiteral("上架可售"));
        QVERIFY(sell);
        // With nothing selected the chip is there but disabled: an empty selection does not pass
        // as "all idle".
        QVERIFY(!sell->isEnabled());

        DeviceListModel* devices = wall->devices();
        QString idle, leased;
        // Picks one device of each kind by writing to whichever variable fits, so the last of each
        // kind remains. The check below makes sure that both kinds exist.
        for (int i = 0; i < devices->rowCount(); ++i)
            (devices->leaseIdleAt(i) ? idle : leased) = devices->idAt(i);
        QVERIFY(!idle.isEmpty() && !leased.isEmpty());
        // One idle device enables the chips. Adding a leased one must disable them again, although
        // an idle device is still selected.
        devices->setSelected(idle, true);
        QTRY_VERIFY(sell->isEnabled());
        QVERIFY(findText(wall->root(), QStringLiteral("标维修"))->isEnabled());
        devices->setSelected(leased, true);
        QTRY_VERIFY(!sell->isEnabled());

        wall->clickChip(QStringLiteral("在租"));
        QTRY_COMPARE(wall->root()->property("staffScope").toString(), QStringLiteral("leased"));
        QCOMPARE(selection(), QStringList());
        // In the leased scope the chip is not merely disabled but absent.
        QVERIFY(!findText(wall->root(), QStringLiteral("上架可售")));
        // Waits for the leased devices to fill the wall, so that the next case does not start in
        // the middle of the change.
        QTRY_VERIFY(wall->wall()->rowCount() >= 16);
    }

    void customerRail()
    {
        // Choosing a customer narrows the wall to that customer's leased devices and lists its folders.
        DeviceListModel* devices = wall->devices();
        QString holder;
        int leasedOfHolder = 0;
        // Takes the holder of the first leased device that has one; the loop ends as soon as the
        // name is set.
        for (int i = 0; i < devices->rowCount() && holder.isEmpty(); ++i)
            if (!devices->leaseIdleAt(i))
                holder = devices->holderAt(i);
        // Counted over the whole device model and not the wall, which may already be narrowed. The
        // rail's number and the wall's row count are both measured against this.
        for (int i = 0; i < devices->rowCount(); ++i)
            leasedOfHolder += !devices->leaseIdleAt(i) && devices->holderAt(i) == holder;
        QQuickItem* rail = wall->item(QStringLiteral("staffRail"));
        QQuickItem* row = nullptr;
        // Finds the customer's row by its label. Requiring a count as well rules out plain texts
        // that show the same name.
        const auto visit = [&](auto&& self, QQuickItem* it) -> void {
            if (it->property("label").toString() == holder && it->property("count").isValid())
                row = it;
            for (QQuickItem* child : it->childItems())
                self(self, child);
        };
        visit(visit, rail);
        QVERIFY(row);
        QCOMPARE(row->property("count").toInt(), leasedOfHolder);
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier,
                          row->mapToScene(QPointF(20, row->height() / 2)).toPoint());
        QTRY_COMPARE(wall->wall()->rowCount(), leasedOfHolder);
        QVERIFY(row->property("current").toBool());
        // A reload keeps the choice.
        QSignalSpy reloaded(wall->devices(), &DeviceListModel::countChanged);
        wall->app.refreshDevices();
        // Reloading takes a round trip to the backend. Without this wait the next line would look
        // at the old list and pass whether or not the choice survives.
        QVERIFY(reloaded.wait(10000));
        QCOMPARE(wall->wall()->rowCount(), leasedOfHolder);
        // The chosen customer would stay in force for the following cases, so it is cleared here
        // and the staff filter is applied again.
        wall->root()->setProperty("focusHolder", QString());
        QMetaObject::invokeMethod(wall->root(), "applyStaff");
        QTRY_VERIFY(wall->wall()->rowCount() > leasedOfHolder);
    }

    void tableProbeText()
    {
        wall->clickChip(QStringLiteral("明细"));
        QTRY_VERIFY(wall->item(QStringLiteral("deviceTable"))->isVisible());
        int checked = 0;
        int offlineSeen = 0;
        // Checks the lines that exist as visible items, walking the whole tree. The two counters
        // guard against a walk that finds no lines, or none with a device in trouble, and so
        // passes without testing much.
        const auto visit = [&](auto&& self, QQuickItem* it) -> void {
            if (it->objectName() == QLatin1String("tableLine") && it->isVisible()) {
                const QString severity = it->property("probeSeverity").toString().trimmed();
                // Three severities count as offline and are all shown as "维护中"; any other value,
                // an empty one included, is shown as "正常". The table thus never shows the severity
                // itself.
                const bool offline =
                    QStringList{QStringLiteral("掉线"), QStringLiteral("严重"), QStringLiteral("重大")}.contains(
                        severity);
                offlineSeen += offline;
                QQuickItem* probe = findItem(it, QStringLiteral("tableProbe"));
                QCOMPARE(probe->property("text").toString(),
                         offline ? QStringLiteral("维护中") : QStringLiteral("正常"));
                ++checked;
            }
            for (QQuickItem* child : it->childItems())
                self(self, child);
        };
        visit(visit, wall->root());
        QVERIFY(checked >= 10);
        QVERIFY(offlineSeen > 0);
    }

    void chipReachesBackend()
    {
        // Two cards that are not neighbours, so a range in place of the actual selection would be
        // noticed.
        selectOnly({0, 3});
        // Done after the selection and right before the click, so that the single request expected
        // below is the one this click caused.
        QVERIFY(sim.reset());
        wall->clickChip(QStringLiteral("主页"));
        // One request for both devices, not one for each.
        QTRY_COMPARE(sim.requests(QStringLiteral("device.home.json")).size(), 1);
        const QJsonObject request = sim.requests(QStringLiteral("device.home.json")).first().toObject();
        // The ids travel as one comma-separated form value whose order is left open, hence the
        // sorted comparison. If the form had no ids, this would stay empty and the comparison
        // would fail.
        QString sent;
        for (const QJsonValue& pair : request.value(QStringLiteral("form")).toArray())
            if (pair.toArray().at(0).toString() == QLatin1String("ids"))
                sent = pair.toArray().at(1).toString();
        QCOMPARE(sorted(sent.split(QLatin1Char(','))), ids({0, 3}));
    }
};

QTEST_MAIN(TestDeviceWall)
#include "tst_device_wall.moc"
