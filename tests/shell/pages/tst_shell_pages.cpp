// The workbench and devices pages in the real shell signed in to kv-sim: the grid and its filter, card clicks that open
// and tick, the counters of the devices page for both roles, and every toolbar chip in reach at the smallest window
// sizes.
#include "../qml/shell_window.h"
#include "sim_process.h"
#include "viewer_pids.h"
#include "wall_view.h"

#include <QSignalSpy>

#include <csignal>

using namespace kvtest;

// One simulated server with six devices serves all the tests, while each test opens its own window
// through signedIn(). Changes made on the server would therefore carry over to later tests;
// selection and open viewers belong to the window's controller.
class TestShellPages : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 6}};

    // Returns a window that is signed in, shows the wanted page and accepts input, or null if
    // loading, login or the transition does not finish in time. Callers have to check the pointer
    // before using it.
    std::unique_ptr<ShellWindow> signedIn(const QString& user, const QString& pass, const QString& page)
    {
        auto ui = std::make_unique<ShellWindow>();
        // The viewer's path comes from the environment, so KV_BIN_DIR has to name the directory
        // that holds the built viewer for cardInput() to start one.
        ui->app.setCastExe(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-pc-cast"));
        if (!ui->load())
            return nullptr;
        ui->app.setAdvancedOpen(true);
        // The staff account talks to the admin address and any other name to the user address, so
        // a second staff account would need this condition widened.
        ui->app.setApiBase(user == QLatin1String("ops") ? sim.adminBase() : sim.userBase());
        ui->app.setUsername(user);
        ui->app.login(pass);
        // The arrival of rows is taken as the sign that login succeeded. An account without
        // devices would therefore wait the full 15 seconds and give null.
        if (!QTest::qWaitFor([&] { return ui->app.deviceModel()->rowCount() > 0; }, 15000))
            return nullptr;
        ui->app.navigate(page);
        // The login page gives way to the shell in a transition that takes no input until it ends.
        if (!QTest::qWaitFor([&] { return !ui->item(QStringLiteral("pageStack"))->property("busy").toBool(); }, 5000))
            return nullptr;
        return ui;
    }

    // Positioners and views lay their items out just before a frame: wait for one.
    static bool settle(ShellWindow& ui)
    {
        // The spy is attached before the frame is requested, so the swap cannot be missed.
        // update() forces a frame even when nothing in the scene has changed; without it the wait
        // could run out after 5 seconds.
        QSignalSpy swapped(ui.window, &QQuickWindow::frameSwapped);
        ui.window->update();
        return swapped.wait(5000);
    }

    // A card that is absent and one that is present but hidden both give an empty id, so callers
    // see just what is on display.
    static QString cardId(const ShellWindow& ui, int slot)
    {
        QQuickItem* card = ui.item(QStringLiteral("homeCard%1").arg(slot));
        return card && card->isVisible() ? card->property("deviceId").toString() : QString();
    }

    // Looks at slots 0 to 3 and leaves out the empty ones, so a single match gives a list of one
    // id and no match gives an empty list.
    static QStringList cardIds(const ShellWindow& ui)
    {
        QStringList ids;
        for (int slot = 0; slot < 4; ++slot)
            if (const QString id = cardId(ui, slot); !id.isEmpty())
                ids << id;
        return ids;
    }

    // Replaces the whole text through the property instead of sending keys, so neither focus nor
    // an input method plays a part.
    static void typeFilter(ShellWindow& ui, const QString& text)
    {
        ui.item(QStringLiteral("searchField"))->setProperty("text", text);
    }

    static QString caption(const ShellWindow& ui)
    {
        return ui.item(QStringLiteral("myDevicesCaption"))->property("text").toString();
    }

    // Every visible chip of the wall's toolbar.
    static QList<QQuickItem*> toolbarChips(QQuickItem* toolbar)
    {
        QList<QQuickItem*> chips;
        // A generic lambda cannot name itself, so it receives itself as the first argument in
        // order to recurse.
        const auto visit = [&](auto&& self, QQuickItem* it) -> void {
            // Visibility is inherited by child items, so a hidden item's whole subtree can be
            // skipped.
            if (!it->isVisible())
                return;
            // The button class is private to Qt Quick, so it is tested by name; this also matches
            // types derived from it.
            if (it->inherits("QQuickAbstractButton"))
                chips << it;
            for (QQuickItem* child : it->childItems())
                self(self, child);
        };
        visit(visit, toolbar);
        return chips;
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void gridAndFilter()
    {
        auto ui = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"), QStringLiteral("home"));
        QVERIFY(ui);
        DeviceListModel* devices = ui->app.deviceModel();
        QCOMPARE(devices->rowCount(), 6);
        QVERIFY(ui->waitItem(QStringLiteral("homePage")));
        QTRY_COMPARE(caption(*ui), QStringLiteral("6 台 · 点卡出画"));
        QTRY_COMPARE(cardIds(*ui),
                     (QStringList{devices->idAt(0), devices->idAt(1), devices->idAt(2), devices->idAt(3)}));

        // The last row alone, by its id: it takes the grid's first place, inside the grid's height.
        const QString a = devices->idAt(5);
        typeFilter(*ui, a);
        QTRY_COMPARE(caption(*ui), QStringLiteral("1 台 · 点卡出画"));
        QTRY_COMPARE(cardIds(*ui), QStringList{a});
        QQuickItem* first = ui->item(QStringLiteral("homeCard0"));
        QQuickItem* grid = ui->item(QStringLiteral("homeGrid"));
        // The card and the grid have different parents and so different coordinates; both are
        // mapped to the scene before they are compared.
        const QRectF gridRect = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        QVERIFY(gridRect.contains(first->mapRectToScene(QRectF(0, 0, first->width(), first->height()))));

        // Blanks around the text and the case of its letters must not matter: the id, upper-cased
        // with two blanks before and one after, still finds the same card.
        typeFilter(*ui, QStringLiteral("  ") + a.toUpper() + QStringLiteral(" "));
        QTRY_COMPARE(cardIds(*ui), QStringList{a});
        typeFilter(*ui, QStringLiteral("no such device"));
        QTRY_COMPARE(caption(*ui), QStringLiteral("0 台 · 点卡出画"));
        QTRY_COMPARE(cardIds(*ui), QStringList{});
        // An empty filter has to bring all six devices back, in contrast to a text that matches
        // none.
        typeFilter(*ui, QString());
        QTRY_COMPARE(caption(*ui), QStringLiteral("6 台 · 点卡出画"));
    }

    // Click opens the device's real viewer and the statistics count it; press and hold ticks.
    void cardInput()
    {
        auto ui = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"), QStringLiteral("home"));
        QVERIFY(ui);
        QVERIFY(ui->waitItem(QStringLiteral("homeCard1")));
        QQuickItem* card = ui->item(QStringLiteral("homeCard1"));
        const QString id = card->property("deviceId").toString();
        // The click position is computed from the card's geometry, which is final only after a
        // frame has been laid out.
        QVERIFY(settle(*ui));
        QQuickItem* casting = ui->item(QStringLiteral("castingLine"));
        QVERIFY(!casting->isVisible());

        ui->click(card);
        // A real process has to start, which takes longer than the default wait, hence the 10
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(viewerPids(id).size(), 1, 10000);
        QTRY_VERIFY(casting->isVisible());
        QCOMPARE(casting->property("text").toString(), QStringLiteral("当前出画 1 路"));
        QTRY_COMPARE(findItem(card, QStringLiteral("homePill"))->property("text").toString(), QStringLiteral("出画"));
        // The viewer is ended from outside the application, so the line can disappear only if the
        // application notices the exit by itself.
        for (const qint64 pid : viewerPids(id))
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!casting->isVisible(), 10000);
        QCOMPARE(ui->app.openCastCount(), 0);

        QVERIFY(!ui->app.deviceModel()->isSelected(id));
        // The button stays down while the test waits for the tick, which makes this a hold and not
        // a click. The release that follows must not open a viewer, which the check of
        // openCastCount() confirms.
        QTest::mousePress(ui->window, Qt::LeftButton, Qt::NoModifier, ui->centreOf(card));
        QTRY_VERIFY(ui->app.deviceModel()->isSelected(id));
        QTest::mouseRelease(ui->window, Qt::LeftButton, Qt::NoModifier, ui->centreOf(card));
        QCOMPARE(ui->app.openCastCount(), 0);

        // The right button opens the menu on that device; "勾选/取消" unticks it again.
        QTest::mouseClick(ui->window, Qt::RightButton, Qt::NoModifier, ui->centreOf(card));
        QQuickItem* menu = ui->item(QStringLiteral("homeMenu"));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->property("sbid").toString(), id);
        // Invokes the menu's signal by name with the entry's key, which tests the action without
        // depending on where the entry is drawn.
        QMetaObject::invokeMethod(menu, "activated", Q_ARG(QString, QStringLiteral("select")));
        QVERIFY(!ui->app.deviceModel()->isSelected(id));
    }

    // The on-wall pill is the part that differs between the roles: customers see it and staff do
    // not.
    void counterPills_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<bool>("onWallPill");
        QTest::newRow("customer") << "alice"
                                  << "cust-pw" << true;
        QTest::newRow("staff") << "ops"
                               << "staff-pw" << false;
    }

    void counterPills()
    {
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(bool, onWallPill);

        auto ui = signedIn(user, pass, QStringLiteral("devices"));
        QVERIFY(ui);
        QVERIFY(ui->waitItem(QStringLiteral("devicesPage")));
        QCOMPARE(ui->item(QStringLiteral("onWallPill"))->isVisible(), onWallPill);
        QQuickItem* picked = ui->item(QStringLiteral("selectedPill"));
        QCOMPARE(picked->property("text").toString(), QStringLiteral("已选 0"));
        // The text is compared right after the toggle, so the pill has to follow the selection
        // through its binding without a later refresh.
        ui->app.toggleSelect(ui->app.deviceModel()->idAt(0));
        QCOMPARE(picked->property("text").toString(), QStringLiteral("已选 1"));
        QCOMPARE(ui->item(QStringLiteral("castPill"))->property("text").toString(), QStringLiteral("开画 0/30"));
    }

    void everyChipInReach_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1024x640") << QSize(1024, 640);
    }

    void everyChipInReach()
    {
        QFETCH(QSize, size);

        auto ui = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"), QStringLiteral("devices"));
        QVERIFY(ui);
        // Replaces the real viewer set by signedIn(), so that clicking the chips that open devices
        // starts no viewer processes.
        ui->app.setCastExe(QStringLiteral("/nonexistent/kv-pc-cast"));
        ui->window->resize(size);
        QQuickItem* page = ui->waitItem(QStringLiteral("devicesPage"));
        QVERIFY(page);
        // Waits until the layout has followed the resize: a window 1280 wide gives a page of 1280
        // - 176 - 36 = 1068, and one 1024 wide gives 812.
        QTRY_COMPARE(page->width(), size.width() - 176.0 - 36);
        // All devices are ticked here and again after each chip, so each click meets the same
        // selection, apart from the chip that is handled separately below.
        ui->app.selectAllDevices();
        const QRectF pageRect = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        // The chips are gathered once and their pointers are used throughout the loop, so the
        // toolbar must keep its items alive while its chips are clicked.
        const QList<QQuickItem*> chips = toolbarChips(ui->item(QStringLiteral("wallToolbar")));
        // A lower bound, so that the loop cannot pass by finding few chips or none.
        QVERIFY(chips.size() >= 20);
        QStringList texts;
        for (QQuickItem* chip : chips) {
            QVERIFY(settle(*ui));
            const QString text = chip->property("text").toString();
            texts << text;
            const QRectF at = chip->mapRectToScene(QRectF(0, 0, chip->width(), chip->height()));
            QVERIFY2(pageRect.contains(at), qPrintable(text));
            // Over leased devices "多窗口" asks in a modal box first; with nothing ticked it only says so.
            if (text == QStringLiteral("多窗口"))
                ui->app.clearSelection();
            // Connected by the signal's text because the chip's class is not available as a public
            // type. Exactly one signal shows that the click reached the chip and not something
            // lying over it.
            QSignalSpy clicked(chip, SIGNAL(clicked()));
            ui->click(chip);
            QVERIFY2(clicked.size() == 1, qPrintable(text));
            // Undo what the chip opened or switched, so the next chip is in reach again.
            QQuickItem* wall = ui->item(QStringLiteral("deviceWall"));
            wall->setProperty("viewMode", QStringLiteral("wall"));
            wall->setProperty("switchOpen", false);
            wall->setProperty("initConfirmOpen", false);
            // Looked up in the tree of QObject children, unlike the items found by name elsewhere
            // in this test.
            QMetaObject::invokeMethod(wall->findChild<QObject*>(QStringLiteral("pkgPick")), "close");
            ui->app.selectAllDevices();
        }
        // The test signs in as staff, so these three chips have to be among those that were
        // visited.
        for (const QString& staffChip : {QStringLiteral("网络"), QStringLiteral("新机"), QStringLiteral("回收")})
            QVERIFY2(texts.contains(staffChip), qPrintable(staffChip));
        // Pictures are saved only on request. The size is part of the name, as in
        // devices-1024x640.png, so the two rows do not overwrite each other.
        if (qEnvironmentVariableIsSet("KV_PAGE_SHOTS"))
            ui->window->grabWindow().save(qEnvironmentVariable("KV_PAGE_SHOTS")
                                          + QStringLiteral("/devices-%1x%2.png").arg(size.width()).arg(size.height()));
    }
};

QTEST_MAIN(TestShellPages)
#include "tst_shell_pages.moc"
