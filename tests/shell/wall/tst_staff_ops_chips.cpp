// The staff chips of the wall page over a staff session on kv-sim: network lookup, pool states, the
// sale confirmation and the swap dialog reach the backend, and the reload shows what they changed.
#include "wall_view.h"

#include <QRegularExpression>
#include <QSignalSpy>

using namespace kvtest;

// Each data row of chips() ticks one device, presses the chips and compares the toast, the number
// of recorded requests and the status after the reload. The session and the page are created once
// in initTestCase(), so rows share them, and the pool scope and selection of one row are still in
// place when the next begins.
class TestStaffOpsChips : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 120}};
    // Declared after sim, so the page and its controller are destroyed before the backend they
    // talk to.
    std::unique_ptr<WallView> wall;

    // Chips of the page and buttons of its popups, which sit in the window's overlay.
    void clickButton(const QString& text)
    {
        QQuickItem* button = nullptr;
        // Polls because a confirmation's button turns up only after the previous click has opened
        // its popup, and it may be disabled at first. The condition stores its last hit in button,
        // which the click below uses.
        QTRY_VERIFY2((button = findText(wall->view->contentItem(), text)) && button->isEnabled(), qPrintable(text));
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    }

    // Idle devices swaps may hand out are left alone; the rest of the pool is picked from its end.
    QStringList devicesOf(bool leased, int n)
    {
        QStringList ids;
        DeviceListModel* devices = wall->devices();
        // With leased true a row is taken when leaseIdleAt is false, and the other way round;
        // devices under repair are skipped in both cases. The result may hold fewer than n ids,
        // which is why the caller checks its size.
        for (int row = devices->rowCount() - 1; row >= 0 && ids.size() < n; --row)
            if (devices->leaseIdleAt(row) != leased && devices->rowAt(row).status != QStringLiteral("维修中"))
                ids << devices->idAt(row);
        return ids;
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        QVERIFY(wall->signIn(sim, QStringLiteral("ops"), QStringLiteral("staff-pw")));
        QVERIFY(wall->show(QSize(1920, 1000)));
        // signIn() waits for devices only, so the groups need their own wait before a row starts.
        QTRY_VERIFY(!wall->app.opsGroups().isEmpty());
    }

    void chips_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("leased");
        // Pressed in this order; a second entry is the button of the dialog or confirmation that
        // the first one opens.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("toast");  // a pattern
        QTest::addColumn<QString>("label");  // the selected devices' status after the reload; empty: none

        QTest::newRow("swap dialog, random")
            << "leased" << true << QStringList{"换机", "确认换机"} << "apiphone.multswitch.json"
            << "^已随机换同型号 · 1 台$"
            << "回收";
        // A query changes no status, so this is the one row with an empty label. The pattern wants
        // an address in 10.x.x.x, then a host ending in .edge.kv-sim with a port.
        QTest::newRow("网络") << "leased" << false << QStringList{"网络"} << "ops.device.network.json"
                              << "^网络 · 10(\\.\\d+){3} · [a-z0-9]+\\.edge\\.kv-sim:\\d+$" << QString();
        QTest::newRow("新机") << "leased" << false << QStringList{"新机"} << "apiphone.opsstate.json"
                              << "^已标为新机$"
                              << "新机";
        QTest::newRow("回收") << "leased" << false << QStringList{"回收"} << "apiphone.opsstate.json"
                              << "^已回收$"
                              << "回收";
        QTest::newRow("标维修") << "idle" << false << QStringList{"标维修"} << "apiphone.opsstate.json"
                                << "^已转入维修$"
                                << "维修中";
        QTest::newRow("上架可售, confirmed")
            << "idle" << false << QStringList{"上架可售", "确认上架"} << "apiphone.opsstate.json"
            << "^已上架可售$"
            << "待售";
    }

    void chips()
    {
        QFETCH(QString, scope);
        QFETCH(bool, leased);
        QFETCH(QStringList, clicks);
        QFETCH(QString, route);
        QFETCH(QString, toast);
        QFETCH(QString, label);

        // The chip sets the scope of the page, while leased decides which device is ticked. The
        // two are independent: the 新机 and 回收 rows tick an idle device under the leased scope.
        clickButton(scope == QLatin1String("idle") ? QStringLiteral("空闲") : QStringLiteral("在租"));
        QTRY_COMPARE(wall->root()->property("staffScope").toString(), scope);
        const QStringList picked = devicesOf(leased, 1);
        QCOMPARE(picked.size(), 1);
        wall->devices()->selectIds(picked, false);
        // Done after the scope change and the selection, right before the clicks, so that the
        // count of one request below covers this row's action alone.
        QVERIFY(sim.reset());
        QSignalSpy toasts(&wall->app, &AppController::toastChanged);
        for (const QString& text : clicks)
            clickButton(text);
        QVERIFY(toasts.wait(10000));
        QVERIFY2(QRegularExpression(toast).match(wall->app.toast()).hasMatch(), qPrintable(wall->app.toast()));
        QCOMPARE(sim.requests(route).size(), 1);
        if (label.isEmpty()) {
            QCOMPARE(wall->app.statusText(), QStringLiteral("网络已查询"));
            return;
        }
        // The row is looked up by id on every retry, since a reload may move the device to another
        // index.
        QTRY_COMPARE(wall->devices()->rowAt(wall->devices()->indexOfId(picked.first())).status, label);
        // Holds for the swap too: the device that was leased is the one swapped out, so it ends up
        // idle with the status 回收.
        QVERIFY(wall->devices()->leaseIdleAt(wall->devices()->indexOfId(picked.first())));
        // Only a swap clears the selection.
        QCOMPARE(wall->devices()->selectedIds(), leased ? QStringList() : picked);
    }
};

QTEST_MAIN(TestStaffOpsChips)
#include "tst_staff_ops_chips.moc"
