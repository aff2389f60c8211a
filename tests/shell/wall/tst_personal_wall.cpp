// The device wall page of a personal account on kv-sim: only the devices put on the wall, the personal
// chips and their owned-selection rule, the caption's edit button, the device menu of an own, a lent
// and a borrowed device, and the folder, loan and transfer prompts it opens.
#include "recorded_request.h"
#include "wall_view.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace kvtest;

// Clicks chips, cards and menu entries on the wall page, then checks the selection, the prompts'
// properties and the requests that reached kv-sim. initTestCase signs alice in and sorts her
// devices into three kinds, owned, lent and borrowed, and the later tests take their devices from
// these members. The order of the tests matters: the first puts the three owned devices on the
// wall, the chip, selection and caption tests build on that, and the last one ends the loans. In
// between, loans and transfers are answered with an error, so that no device changes hands.
class TestPersonalWall : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")},
                                  {QStringLiteral("bob"), QStringLiteral("bob-pw")}},
                    .devices = 60}};
    // Declared after sim and so destroyed before it, which ends the page's session while the
    // simulator is still there.
    std::unique_ptr<WallView> wall;
    // Three devices that are neither lent nor borrowed. They are the ones put on the wall, and the
    // first is the target of most prompts.
    QStringList owned;
    // A device someone else lends to alice; filled by initTestCase, from the fleet or by a loan
    // from bob.
    QString lentToMe;
    QString lentByMe;

    // Static and given the app, as it serves both directions: alice lends through the shared page,
    // bob through his own.
    static bool lend(AppController& app, const QString& sbid, const QString& to)
    {
        app.authorizeDevice(sbid, to, 24);
        // The toast reports success of the request only. On another text or none within ten
        // seconds the loan counts as failed, and the last toast goes to the log.
        const bool lent = QTest::qWaitFor([&] { return app.toast() == QStringLiteral("已授权"); }, 10000);
        if (!lent)
            qWarning() << "lending" << sbid << "to" << to << ":" << app.toast();
        // The device list follows later than the toast, so this waits until the row itself shows
        // the loan, by a peer name or by the shared flag. The index is looked up in each poll,
        // because a refresh may move the row.
        return lent
            && QTest::qWaitFor(
                   [&] {
                       return !app.deviceModel()->authPeerAt(app.deviceModel()->indexOfId(sbid)).isEmpty()
                           || app.deviceModel()->isSharedAt(app.deviceModel()->indexOfId(sbid));
                   },
                   10000);
    }

    QObject* prompt() const { return wall->root()->findChild<QObject*>(QStringLiteral("wallPrompt")); }

    // Fills the open prompt in and accepts it, as its 确定 does.
    void accept(const QString& text, const QString& second, bool agree)
    {
        // Values are set only once the prompt is visible. What the second field means depends on
        // the kind of prompt: for a loan it is the hours.
        QTRY_VERIFY(prompt()->property("visible").toBool());
        prompt()->setProperty("textValue", text);
        prompt()->setProperty("secondaryValue", second);
        prompt()->setProperty("agreeOn", agree);
        // Does not wait for the prompt to close; callers go on to check the toast or the recorded
        // request.
        QMetaObject::invokeMethod(prompt(), "confirm");
    }

    bool visibleChip(const QString& text) const { return findText(wall->root(), text) != nullptr; }

    QQuickItem* emptyHint() const
    {
        QQuickItem* found = nullptr;
        // A lambda cannot name itself, so it is passed to itself as the first argument to walk the
        // item tree.
        const auto visit = [&](auto&& self, QQuickItem* it) -> void {
            // The hint is recognised by having both properties, not by an object name. With
            // several matches the last one in the walk wins; with none the result stays null.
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
        // Before any WallView, because the page's QML needs the registered types.
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        wall = std::make_unique<WallView>();
        QVERIFY(wall->signIn(sim, QStringLiteral("alice"), QStringLiteral("cust-pw")));
        QCOMPARE(wall->app.role(), QStringLiteral("user"));
        QVERIFY(wall->show());
        DeviceListModel* devices = wall->devices();
        // Tests the shared flag first, then the peer name, so a borrowed device never lands among
        // the lent ones. Only the first three plain devices are kept; for the two loan members a
        // later match replaces an earlier one.
        for (int i = 0; i < devices->rowCount(); ++i) {
            if (devices->isSharedAt(i))
                lentToMe = devices->idAt(i);
            else if (!devices->authPeerAt(i).isEmpty())
                lentByMe = devices->idAt(i);
            else if (owned.size() < 3)
                owned << devices->idAt(i);
        }
        // Later tests compare against this number, for instance the wall's row count and the
        // result of 全选.
        QCOMPARE(owned.size(), 3);
        // A loan each way with bob, when the seeded fleet has none.
        if (lentByMe.isEmpty()) {
            // Takes the first device that is not borrowed and not one of the three, so that the
            // owned ones stay free of loans. No check of the peer is needed: had any own device
            // been lent, lentByMe would already be set.
            for (int i = 0; i < devices->rowCount() && lentByMe.isEmpty(); ++i)
                if (!devices->isSharedAt(i) && !owned.contains(devices->idAt(i)))
                    lentByMe = devices->idAt(i);
            QVERIFY(lend(wall->app, lentByMe, QStringLiteral("bob")));
        }
        if (lentToMe.isEmpty()) {
            // A second session, for bob, which lasts only to the end of this block. Its device
            // list is separate from alice's.
            WallView bob;
            QVERIFY(bob.signIn(sim, QStringLiteral("bob"), QStringLiteral("bob-pw")));
            // Bob's first device that is his own and not yet lent to anyone.
            for (int i = 0; i < bob.devices()->rowCount() && lentToMe.isEmpty(); ++i)
                if (!bob.devices()->isSharedAt(i) && bob.devices()->authPeerAt(i).isEmpty())
                    lentToMe = bob.devices()->idAt(i);
            QVERIFY(lend(bob.app, lentToMe, QStringLiteral("alice")));
            // The loan was made in bob's session, so alice's list learns of it only by a refresh.
            wall->app.refreshDevices();
            QTRY_VERIFY_WITH_TIMEOUT(devices->isSharedAt(devices->indexOfId(lentToMe)), 10000);
        }
        // The peer name is needed later for the text of the lent device's revoke entry, and lend
        // would also have accepted the shared flag alone.
        QVERIFY(!devices->authPeerAt(devices->indexOfId(lentByMe)).isEmpty());
    }

    void emptyWallThenOnWallOnly()
    {
        // Signing in puts nothing on the wall, although the account has devices.
        QCOMPARE(wall->wall()->rowCount(), 0);
        // The pointer is kept, so the check at the end shows that this same hint disappears once
        // there are cards.
        QQuickItem* hint = emptyHint();
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->property("message").toString(), QStringLiteral("暂无设备"));
        QVERIFY(hint->property("showAction").toBool());

        // The wall stays filled with these three for the tests that follow.
        for (const QString& id : owned)
            wall->devices()->setOnWall(id, true);
        QTRY_COMPARE(wall->wall()->rowCount(), 3);
        QVERIFY(!hint->isVisible());
    }

    void personalChips()
    {
        // Labels of staff actions, which must not be found anywhere on the page of a customer.
        for (const QString& staffOnly : {QStringLiteral("网络"), QStringLiteral("新机"), QStringLiteral("回收"),
                                         QStringLiteral("上架可售"), QStringLiteral("移动分组")})
            QVERIFY2(!visibleChip(staffOnly), qPrintable(staffOnly));
        QVERIFY(!wall->item(QStringLiteral("staffRail"))->isVisible());

        // With nothing selected the three chips exist but are disabled.
        wall->app.clearSelection();
        for (const QString& chip : {QStringLiteral("授权"), QStringLiteral("移机"), QStringLiteral("换机")}) {
            QQuickItem* it = findText(wall->root(), chip);
            QVERIFY2(it, qPrintable(chip));
            QVERIFY(!it->isEnabled());
        }
        // One own device is enough to enable them. The first check polls, as the chips follow the
        // selection.
        wall->devices()->setSelected(owned.first(), true);
        QTRY_VERIFY(findText(wall->root(), QStringLiteral("授权"))->isEnabled());
        QVERIFY(findText(wall->root(), QStringLiteral("移机"))->isEnabled());

        // The borrowed device was not put on the wall, so it is the selection that decides here:
        // alice may not lend on or exchange what is not hers.
        if (!lentToMe.isEmpty()) {
            wall->devices()->selectIds({lentToMe}, false);
            QTRY_VERIFY(!findText(wall->root(), QStringLiteral("授权"))->isEnabled());
            QVERIFY(!findText(wall->root(), QStringLiteral("换机"))->isEnabled());
        }
    }

    void selectAllActsOnTheWall()
    {
        wall->app.clearSelection();
        wall->clickChip(QStringLiteral("全选"));
        // Three, the devices on the wall, though the account has at least five: the lent and the
        // borrowed one are left out.
        QTRY_COMPARE(wall->devices()->selectedCount(), 3);
        // The chip renames itself once the whole wall is selected, so it has to be found again
        // under its new text.
        QQuickItem* toggle = findText(wall->root(), QStringLiteral("取消全选"));
        QVERIFY(toggle);
        QVERIFY(toggle->property("on").toBool());
        wall->clickChip(QStringLiteral("取消全选"));
        QTRY_COMPARE(wall->devices()->selectedCount(), 0);
        // Taking a device off the wall deselects it too.
        wall->devices()->setSelected(owned.last(), true);
        // Removed while selected, so that a selection left behind would show up as a count of 1.
        wall->devices()->setOnWall(owned.last(), false);
        QTRY_COMPARE(wall->wall()->rowCount(), 2);
        QCOMPARE(wall->devices()->selectedCount(), 0);
        // Puts the device back, so that the wall has its three cards again for the next test.
        wall->devices()->setOnWall(owned.last(), true);
        QTRY_COMPARE(wall->wall()->rowCount(), 3);
    }

    void captionEditButtonDoesNotSelect()
    {
        wall->app.clearSelection();
        // Cards that just came on the wall are laid out with the next frame.
        QSignalSpy frame(wall->view.get(), &QQuickWindow::frameSwapped);
        // Requests a frame, since a window with nothing to draw might not swap one within the
        // wait.
        wall->view->update();
        QVERIFY(frame.wait(5000));
        // The first card starts 10 in from its cell on each side, which is why 20 comes off the
        // cell's width and height.
        const QPointF card(10, 10);
        const int w = wall->cellW() - 20;
        const int captionY = wall->cellH() - 20 - 22;
        // With a cell width of 200 the card is 180 wide, and the click is at x 180, 10 in from its
        // right edge.
        wall->click(card + QPointF(w - 10, captionY));  // the edit button: the rename prompt, no tick
        QCOMPARE(wall->devices()->selectedCount(), 0);
        QObject* prompt = wall->root()->findChild<QObject*>(QStringLiteral("wallPrompt"));
        QTRY_VERIFY(prompt->property("visible").toBool());
        QCOMPARE(prompt->property("kind").toString(), QStringLiteral("remark"));
        // The prompt must aim at the device of the card that was clicked, the first on the wall.
        QCOMPARE(prompt->property("targetSbid").toString(), wall->idAt(0));
        // Cancelled and waited for, because an open prompt would be in the way of the next click.
        QMetaObject::invokeMethod(prompt, "cancel");
        QTRY_VERIFY(!prompt->property("visible").toBool());
        // Thirty further left, at x 150 in the same example: still on the caption but outside the
        // button, so the click selects the card.
        wall->click(card + QPointF(w - 40, captionY));  // left of it: toggles
        QTRY_COMPARE(wall->devices()->selectedIds(), QStringList{wall->idAt(0)});
    }

    void menuEntries_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("own");  // the entries under "归属"
        // The text of the authback entry, where %1 stands for the peer; empty when the device has
        // no such entry.
        QTest::addColumn<QString>("revoke");
        QTest::addColumn<bool>("danger");

        // No loan, so there is no authback entry and the check of its text is skipped.
        QTest::newRow("own") << "own" << QStringList{"remark", "renew", "group", "auth", "move", "switch"} << ""
                             << false;
        // A lender keeps the full set of actions and gets authback right after auth.
        QTest::newRow("lent by me") << "lent"
                                    << QStringList{"remark", "renew", "group", "auth", "authback", "move", "switch"}
                                    << "收回对 %1 的授权" << false;
        // A borrower can neither lend on, transfer nor exchange the device. Giving it back is
        // marked as destructive, while taking one's own back is not.
        QTest::newRow("lent to me") << "borrowed" << QStringList{"remark", "renew", "group", "authback"} << "退回授权"
                                    << true;
    }

    void menuEntries()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, own);
        QFETCH(QString, revoke);
        QFETCH(bool, danger);

        // The table holds only a word, because the real ids are not known until initTestCase has
        // run.
        const QString sbid = device == QLatin1String("own") ? owned.first()
            : device == QLatin1String("lent")               ? lentByMe
                                                            : lentToMe;
        // The part shared by the three kinds of device. Items in square brackets are group
        // headings, and the last heading is followed by the entries of the data row.
        const QStringList common{"cast",    "[控制]", "home",    "tasks",  "reconnect", "reboot", "[机况]",
                                 "machine", "prefs",  "ini",     "anjian", "[快捷]",    "select", "copy",
                                 "snap",    "[应用]", "install", "run",    "uninstall", "myapps", "[归属]"};
        // An exact comparison, so an extra, missing or moved entry fails it.
        QCOMPARE(wall->menuEntries(sbid), common + own);
        if (!revoke.isEmpty()) {
            const QVariantMap entry = wall->menuEntry(QStringLiteral("authback"));
            // With bob as the peer the lender's text becomes "收回对 bob 的授权". The borrower's text
            // has no %1 and passes through unchanged.
            QCOMPARE(entry.value("text").toString(),
                     QString(revoke).replace(QStringLiteral("%1"), wall->app.authPeerOf(sbid)));
            QCOMPARE(entry.value("destructive").toBool(), danger);
        }
        // Closes the menu before the next data row opens its own.
        QMetaObject::invokeMethod(wall->deviceMenu(), "close");
    }

    // Hours and option ids are decimal integers, 0 when the text is not one: 0 hours or fewer are
    // refused before anything is sent.
    void loanHours_data()
    {
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("sent");  // empty: refused
        QTest::newRow("24") << "24"
                            << "24";
        // Blanks around the number are dropped, so " 12 " is sent as 12.
        QTest::newRow("blanks around") << " 12 "
                                       << "12";
        // Refused as a whole, not shortened to 1. In the same way 24h and 12abc are not read up to
        // their first letter.
        QTest::newRow("a fraction") << "1.5"
                                    << "";
        QTest::newRow("a unit") << "24h"
                                << "";
        QTest::newRow("trailing letters") << "12abc"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
        // Larger than a 32-bit integer can hold, whose limit is 2147483647, so it is refused like
        // text that is not a number.
        QTest::newRow("out of range") << "99999999999"
                                      << "";
        // A valid integer, but not above 0.
        QTest::newRow("negative") << "-3"
                                  << "";
    }

    void loanHours()
    {
        QFETCH(QString, hours);
        QFETCH(QString, sent);

        // Refused by the backend, so that the fleet stays as it is.
        sim.reset();
        // The request still arrives and is recorded, but gets this code and message back. The
        // message then appears as the toast, which proves that the answer reached the page.
        QVERIFY(sim.addFault({{"route", "user/authto"}, {"code", 1001}, {"msg", "测试不借"}}));
        wall->chooseMenu(owned.first(), QStringLiteral("auth"));
        QCOMPARE(prompt()->property("kind").toString(), QStringLiteral("auth"));
        QCOMPARE(prompt()->property("targetSbid").toString(), owned.first());
        QCOMPARE(prompt()->property("titleText").toString(), QStringLiteral("授权给他人"));
        QCOMPARE(prompt()->property("hintText").toString(), QStringLiteral("对方须已注册。不可超过本机到期日。"));
        // The hours are filled in with 24 before the user types anything.
        QCOMPARE(prompt()->property("secondaryValue").toString(), QStringLiteral("24"));
        accept(QStringLiteral("bob"), hours, true);
        if (sent.isEmpty()) {
            // Checked at once, as the refusal is made locally and needs no answer from the
            // backend.
            QCOMPARE(wall->app.toast(), QStringLiteral("请填写对方账号与小时数"));
        } else {
            // Polls for the request, which arrives after the prompt was accepted. The hours are
            // recorded as text, so they are compared with a string.
            QTRY_COMPARE(sim.requests(QStringLiteral("user/authto")).size(), 1);
            const QJsonObject request = sim.requests(QStringLiteral("user/authto")).first().toObject();
            QCOMPARE(kvtest::recordedValue(request, "val"), sent);
            QCOMPARE(kvtest::recordedValue(request, "user"), QStringLiteral("bob"));
            QCOMPARE(kvtest::recordedValue(request, "ids"), owned.first());
            QTRY_COMPARE(wall->app.toast(), QStringLiteral("测试不借"));
        }
        // Mainly for the refused rows, where no request may have been sent; the accepted ones must
        // still have just one.
        QVERIFY(sim.requests(QStringLiteral("user/authto")).size() == (sent.isEmpty() ? 0 : 1));
        // Drops the error answer, so that it does not reach a later loan.
        sim.reset();
    }

    void transferPrompt()
    {
        sim.reset();
        // A transfer is permanent, and a real one would take away the first owned device, which
        // the next test still uses.
        QVERIFY(sim.addFault({{"route", "client/move"}, {"code", 1001}, {"msg", "测试不移"}}));
        wall->chooseMenu(owned.first(), QStringLiteral("move"));
        QCOMPARE(prompt()->property("kind").toString(), QStringLiteral("move"));
        QCOMPARE(prompt()->property("mode").toString(), QStringLiteral("move"));
        QCOMPARE(prompt()->property("titleText").toString(), QStringLiteral("移机转让"));
        QCOMPARE(prompt()->property("hintText").toString(),
                 QStringLiteral("永久把承租权转给对方，操作后无法自行撤回。"));
        // The second field stays empty, as a transfer needs just the account and the agreement.
        accept(QStringLiteral("bob"), QString(), true);
        QTRY_COMPARE(sim.requests(QStringLiteral("client/move")).size(), 1);
        const QJsonObject request = sim.requests(QStringLiteral("client/move")).first().toObject();
        QCOMPARE(kvtest::recordedValue(request, "touser"), QStringLiteral("bob"));
        // The transfer names its device in sbid, whereas the loan request uses ids.
        QCOMPARE(kvtest::recordedValue(request, "sbid"), owned.first());
        sim.reset();
    }

    // The folder list opens only once the refreshed folders have arrived; accepted as it opens, it
    // moves the device to the ungrouped folder.
    void folderPromptWaitsForTheList()
    {
        sim.reset();
        // The next request for the folder list is held back, once, until release is called. This
        // makes the time between asking and answering long enough to look at.
        QVERIFY(sim.addFault({{"route", "client/group"}, {"hold", 1}, {"times", 1}}));
        wall->chooseMenu(owned.first(), QStringLiteral("group"));
        QCOMPARE(prompt()->property("kind").toString(), QStringLiteral("group"));
        // The prompt already knows its kind while it waits, but marks itself as pending and stays
        // hidden.
        QVERIFY(prompt()->property("pendingGroup").toBool());
        QTRY_COMPARE(sim.requests(QStringLiteral("client/group")).size(), 1);
        QVERIFY(!prompt()->property("visible").toBool());
        // Created after the request has arrived and before the release, so the signal it records
        // comes with the held answer.
        QSignalSpy groups(&wall->app, &AppController::deviceGroupsChanged);
        // The number of answers let go; 1 shows that the request was really waiting.
        QCOMPARE(sim.release(QStringLiteral("client/group")), 1);
        QTRY_VERIFY(!groups.isEmpty());
        // No polling here: the prompt must be open by the time the new folders have been
        // announced.
        QVERIFY(prompt()->property("visible").toBool());
        QVERIFY(!prompt()->property("pendingGroup").toBool());
        QCOMPARE(prompt()->property("mode").toString(), QStringLiteral("list"));
        QCOMPARE(prompt()->property("titleText").toString(), QStringLiteral("移动分组"));
        QCOMPARE(prompt()->property("hintText").toString(), QStringLiteral("选择目标文件夹"));
        QStringList offered, listed;
        // Joined as id, blank and label. Comparing both lists shows that the prompt offers the
        // app's folders unchanged and in the same order.
        for (const QVariant& o : prompt()->property("options").toList())
            offered << o.toMap().value("id").toString() + u' ' + o.toMap().value("label").toString();
        for (const QVariant& g : wall->app.deviceGroups())
            listed << g.toMap().value("id").toString() + u' ' + g.toMap().value("label").toString();
        QCOMPARE(offered, listed);
        // With more than one folder on offer, ending up in the ungrouped one is a real choice of
        // default.
        QVERIFY(offered.size() > 1);
        // Accepted without picking an option, to see which folder is the default.
        accept(QString(), QString(), false);
        QTRY_VERIFY(!sim.requests(QStringLiteral("client/device_list")).isEmpty());
        // The same route also serves the plain device list, so only a request with devList is the
        // move. Until one arrives the empty object keeps the check below polling.
        const auto moved = [&] {
            for (const QJsonValue& r : sim.requests(QStringLiteral("client/device_list")))
                if (!kvtest::recordedValue(r.toObject(), "devList").isEmpty())
                    return r.toObject();
            return QJsonObject();
        };
        QTRY_COMPARE(kvtest::recordedValue(moved(), "devList"), owned.first());
        // Id 0 is the ungrouped folder.
        QCOMPARE(kvtest::recordedValue(moved(), "groupId"), QStringLiteral("0"));
        sim.reset();
    }

    // Last: these end the loans. The borrower gives the device back, the lender takes it back.
    void revokeEntry_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("route");
        // The borrower's row comes first, and each direction has its own route.
        QTest::newRow("lent to me") << "borrowed"
                                    << "user/authuserback";
        QTest::newRow("lent by me") << "lent"
                                    << "user/authback";
    }

    void revokeEntry()
    {
        QFETCH(QString, device);
        QFETCH(QString, route);
        const QString sbid = device == QLatin1String("lent") ? lentByMe : lentToMe;
        sim.reset();
        // The request goes out from the menu entry itself; no prompt is accepted in between.
        wall->chooseMenu(sbid, QStringLiteral("authback"));
        QTRY_COMPARE(sim.requests(route).size(), 1);
        QCOMPARE(kvtest::recordedValue(sim.requests(route).first().toObject(), "ids"), sbid);
        // Adds up both routes, so that a call to the wrong one besides the right one would make
        // the sum 2.
        QCOMPARE(sim.requests(QStringLiteral("user/authback")).size()
                     + sim.requests(QStringLiteral("user/authuserback")).size(),
                 1);
        sim.reset();
    }
};

// Runs the private slots in their declared order, on which the shared wall and the late end of the
// loans depend.
QTEST_MAIN(TestPersonalWall)
#include "tst_personal_wall.moc"
