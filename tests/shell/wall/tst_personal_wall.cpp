// The device wall page of a personal account on kv-sim: only the devices put on the wall, the personal
// chips and their owned-selection rule, and the caption's edit button.
#include "wall_view.h"

using namespace kvtest;

// The tests share one signed-in wall and build on each other in declaration order: the first finds
// the wall empty and puts three owned devices on it, and the later ones count on those three.
// Devices are changed through DeviceListModel or by clicks, and the page is then checked through
// the texts and items it shows.
class TestPersonalWall : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 60}};
    std::unique_ptr<WallView> wall;
    // The first three devices that are not shared, in model order.
    QStringList owned;
    // The last shared device found, or empty when the account has none.
    QString lentToMe;

    bool visibleChip(const QString& text) const { return findText(wall->root(), text) != nullptr; }

    // Finds the hint by its properties: an item having both "showAction" and "message" counts. The
    // walk covers the whole tree without stopping, so the last match wins, and null means there
    // was none.
    QQuickItem* emptyHint() const
    {
        QQuickItem* found = nullptr;
        // A lambda cannot name itself, so it receives itself as the first argument in order to
        // recurse.
        const auto visit = [&](auto&& self, QQuickItem* it) -> void {
            if (it->property("showAction").isValid() && it->property("message").isValid())
                found = it;
            for (QQuickItem* child : it->childItems())
                self(self, child);
        };
        visit(visit, wall->root());
        return found;
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        QVERIFY(wall->signIn(sim, QStringLiteral("alice"), QStringLiteral("cust-pw")));
        QCOMPARE(wall->app.role(), QStringLiteral("user"));
        QVERIFY(wall->show());
        DeviceListModel* devices = wall->devices();
        for (int i = 0; i < devices->rowCount(); ++i) {
            if (devices->isSharedAt(i))
                lentToMe = devices->idAt(i);
            else if (owned.size() < 3)
                owned << devices->idAt(i);
        }
        // Later tests compare counts with a literal 3, so a smaller set has to fail here.
        QCOMPARE(owned.size(), 3);
    }

    // Must run before anything is put on the wall, and leaves the three owned devices there for
    // the tests after it.
    void emptyWallThenOnWallOnly()
    {
        QCOMPARE(wall->wall()->rowCount(), 0);
        QQuickItem* hint = emptyHint();
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->property("message").toString(), QStringLiteral("暂无设备"));
        QVERIFY(hint->property("showAction").toBool());

        for (const QString& id : owned)
            wall->devices()->setOnWall(id, true);
        QTRY_COMPARE(wall->wall()->rowCount(), 3);
        QVERIFY(!hint->isVisible());
    }

    void personalChips()
    {
        for (const QString& staffOnly : {QStringLiteral("网络"), QStringLiteral("新机"), QStringLiteral("回收"),
                                         QStringLiteral("上架可售"), QStringLiteral("移动分组")})
            QVERIFY2(!visibleChip(staffOnly), qPrintable(staffOnly));
        QVERIFY(!wall->item(QStringLiteral("staffRail"))->isVisible());

        // With nothing selected the chips are present but disabled, unlike the staff chips, which
        // must not be found at all.
        wall->app.clearSelection();
        for (const QString& chip : {QStringLiteral("授权"), QStringLiteral("移机"), QStringLiteral("换机")}) {
            QQuickItem* it = findText(wall->root(), chip);
            QVERIFY2(it, qPrintable(chip));
            QVERIFY(!it->isEnabled());
        }
        wall->devices()->setSelected(owned.first(), true);
        QTRY_VERIFY(findText(wall->root(), QStringLiteral("授权"))->isEnabled());
        QVERIFY(findText(wall->root(), QStringLiteral("移机"))->isEnabled());

        // The borrowed-device part runs only if the simulator lent one to this account.
        if (!lentToMe.isEmpty()) {
            wall->devices()->selectIds({lentToMe}, false);
            QTRY_VERIFY(!findText(wall->root(), QStringLiteral("授权"))->isEnabled());
            QVERIFY(!findText(wall->root(), QStringLiteral("换机"))->isEnabled());
        }
    }

    // Exactly 3 are selected because only the devices on the wall count, however many the account
    // has.
    void selectAllActsOnTheWall()
    {
        wall->app.clearSelection();
        wall->clickChip(QStringLiteral("全选"));
        QTRY_COMPARE(wall->devices()->selectedCount(), 3);
        QQuickItem* toggle = findText(wall->root(), QStringLiteral("取消全选"));
        QVERIFY(toggle);
        QVERIFY(toggle->property("on").toBool());
        wall->clickChip(QStringLiteral("取消全选"));
        QTRY_COMPARE(wall->devices()->selectedCount(), 0);
        // Taking a device off the wall deselects it too.
        wall->devices()->setSelected(owned.last(), true);
        wall->devices()->setOnWall(owned.last(), false);
        QTRY_COMPARE(wall->wall()->rowCount(), 2);
        QCOMPARE(wall->devices()->selectedCount(), 0);
        // Puts the device back so that the next test starts from three cards again.
        wall->devices()->setOnWall(owned.last(), true);
        QTRY_COMPARE(wall->wall()->rowCount(), 3);
    }

    void captionEditButtonDoesNotSelect()
    {
        wall->app.clearSelection();
        // The first card starts 10 pixels into its cell and is 20 smaller than the cell each way.
        // With a cell of 200 x 300, w is 180 and captionY 258, so the edit button is clicked at
        // (180, 268), inside the card's right edge at 190.
        const QPointF card(10, 10);
        const int w = wall->cellW() - 20;
        const int captionY = wall->cellH() - 20 - 22;
        wall->click(card + QPointF(w - 10, captionY));  // the edit button: the rename prompt, no tick
        QCOMPARE(wall->devices()->selectedCount(), 0);
        QObject* prompt = wall->root()->findChild<QObject*>(QStringLiteral("wallPrompt"));
        QTRY_VERIFY(prompt->property("visible").toBool());
        QCOMPARE(prompt->property("kind").toString(), QStringLiteral("remark"));
        QCOMPARE(prompt->property("targetSbid").toString(), wall->idAt(0));
        // The prompt has to be gone before the second click, which is meant for the card beneath.
        QMetaObject::invokeMethod(prompt, "cancel");
        QTRY_VERIFY(!prompt->property("visible").toBool());
        wall->click(card + QPointF(w - 40, captionY));  // left of it: toggles
        QTRY_COMPARE(wall->devices()->selectedIds(), QStringList{wall->idAt(0)});
    }
};

QTEST_MAIN(TestPersonalWall)
#include "tst_personal_wall.moc"
