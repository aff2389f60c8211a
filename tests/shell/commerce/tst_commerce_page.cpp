// The commerce page in the real shell window against kv-sim: purchases through the page, renewals and
// switches from the wall, redeem codes and the card manager, and the page's own derived values.
#include "../qml/shell_window.h"
#include "recorded_request.h"
#include "sim_process.h"

#include <QJSValue>

#include <QQmlProperty>
#include <QSignalSpy>
#include <functional>

using kvtest::recordedValue;
using kvtest::ShellWindow;
using kvtest::SimProcess;

namespace {

// A page property as plain data: JavaScript values of var properties come back as QJSValue.
QVariant plain(const QVariant& value)
{
    // A QVariant can often convert to QJSValue without holding one, so the exact type check
    // decides: numbers, strings and C++ lists pass through unchanged, and only a stored QJSValue
    // is unpacked with toVariant().
    return value.canConvert<QJSValue>() && value.userType() == qMetaTypeId<QJSValue>()
        ? qvariant_cast<QJSValue>(value).toVariant()
        : value;
}

// Script errors of the page, from its own files.
QStringList pageWarnings;
// A Qt message handler is a plain function pointer with no context argument, so the matches go
// into the list at namespace scope, from where init() and cleanup() reach them.
void collectPageWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info output never counts as a script error. Anything more severe counts when its
    // text mentions one of the two names, as QML warnings do through the file name they quote.
    if (type != QtDebugMsg && type != QtInfoMsg
        && (message.contains(QLatin1String("Commerce")) || message.contains(QLatin1String("PayQrOverlay"))))
        pageWarnings << message;
    // An installed handler replaces Qt's own output, so each message is printed here, or warnings
    // from the rest of the program would vanish from the test log.
    fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

// Runs all tests against one simulator process, one login and one window, so devices, cards and
// page properties left by one test are still there in the next. init() brings back a common
// starting point, and tests compare device counts with a value taken beforehand, not with fixed
// totals.
class TestCommercePage : public QObject {
    Q_OBJECT

    SimProcess sim{{.customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}}, .devices = 120}};
    // Stays empty until initTestCase() has started the simulator and installed the message
    // handler; app() and the helpers that use the window must not be called before that.
    std::unique_ptr<ShellWindow> shell;
    // Looked up once in initTestCase() and not owned here. Tests go on using it after navigating
    // to other pages, so it has to stay the same item for the life of the window.
    QQuickItem* page = nullptr;

    AppController& app() { return shell->app; }

    // Reads through the meta-object, so a misspelled name gives an invalid QVariant, which turns
    // into 0, false or an empty string in the comparisons.
    QVariant prop(const char* name) { return plain(page->property(name)); }
    QStringList renewIds() { return prop("renewIds").toStringList(); }

    // Calls a function written in QML. Such functions take and return QVariant, which is why both
    // the argument and the result are wrapped as that type. An invalid arg means a call without
    // arguments.
    QVariant call(const char* function, const QVariant& arg = QVariant())
    {
        QVariant result;
        if (arg.isValid())
            QMetaObject::invokeMethod(page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg));
        else
            QMetaObject::invokeMethod(page, function, Q_RETURN_ARG(QVariant, result));
        return plain(result);
    }

    QQuickItem* shown(const QString& name) { return shell->waitItem(name); }

    // Positioners place their children when the next frame is polished: before it, a new row's
    // items all sit at its origin.
    void settle()
    {
        // The spy is connected before the update is requested, so the frame cannot slip by between
        // the two. The wait ends after two seconds at the latest and reports nothing if no frame
        // came.
        QSignalSpy frame(shell->window, &QQuickWindow::frameSwapped);
        shell->window->requestUpdate();
        frame.wait(2000);
    }

    // Clicks an item without looking at whether it is enabled, which suits tests that click a
    // control at its limit. For buttons that a running request turns off, use press().
    bool tap(const QString& name)
    {
        QQuickItem* it = shown(name);
        if (!it)
            return false;
        settle();
        shell->click(it);
        return true;
    }

    // Clicks a button once it takes clicks: buttons are off while a request is in flight.
    bool press(const QString& name)
    {
        // The item is looked up once and then polled for up to five seconds until enabled. False
        // means that it never appeared or never became clickable.
        QQuickItem* button = shown(name);
        if (!button || !QTest::qWaitFor([&] { return button->isEnabled(); }, 5000))
            return false;
        settle();
        shell->click(button);
        return true;
    }

    // Gives the id of the n-th device that is not shared, counted from 0 in model order, or an
    // empty string when there are too few.
    QString ownDevice(int n = 0)
    {
        DeviceListModel& model = *app().deviceModel();
        // The count drops only on devices of one's own, because && skips n-- for shared ones. With
        // n = 1 the first own device compares 1 with 0 and lowers n to 0, and the second one
        // matches.
        for (int i = 0; i < model.rowCount(); ++i)
            if (!model.isSharedAt(i) && n-- == 0)
                return model.idAt(i);
        return {};
    }

    // Has the simulator issue unused cards to alice for product 102 and returns their codes in the
    // order of the reply; tests rely on that order when they address cards by index.
    QStringList grantCards(int count)
    {
        QStringList cards;
        const QJsonObject shop =
            sim.shop({{"grantCards", QJsonObject{{"account", "alice"}, {"pid", "102"}, {"count", count}}}});
        for (const QJsonValue& c : shop.value("granted").toArray())
            cards << c.toString();
        return cards;
    }

    // The next catalogue, loaded by reload, lists these rows.
    void serveCatalogue(const QJsonArray& products, const std::function<void()>& reload)
    {
        // With times set to 1 the list is served for a single request, so a later
        // reloadCatalogue() gets the simulator's regular products again.
        QVERIFY(sim.addFault(
            {{"route", "client/products"}, {"body", QJsonObject{{"code", 0}, {"data", products}}}, {"times", 1}}));
        // The spy must exist before reload() runs, otherwise a signal sent during the call would
        // be missed and the wait would time out.
        QSignalSpy changed(&app(), &AppController::catalogChanged);
        reload();
        QVERIFY(changed.wait(5000));
    }

    void reloadCatalogue()
    {
        // Puts the regular catalogue back after a test has loaded another one, and returns only
        // once the change has been signalled.
        QSignalSpy changed(&app(), &AppController::catalogChanged);
        app().loadCatalog();
        QVERIFY(changed.wait(5000));
    }

private slots:
    void initTestCase()
    {
        // The simulator comes first because its address is needed for setApiBase() below.
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        qInstallMessageHandler(collectPageWarnings);
        shell = std::make_unique<ShellWindow>();
        app().setAdvancedOpen(true);
        app().setApiBase(sim.adminBase());
        app().setUsername(QStringLiteral("alice"));
        app().login(QStringLiteral("cust-pw"));
        // The status text with the device count shows that the list has arrived, and busy() that
        // no request is still running. Both are needed before the window is loaded and device ids
        // are read.
        QTRY_VERIFY_WITH_TIMEOUT(app().statusText().contains(QStringLiteral("台设备")) && !app().busy(), 15000);
        QVERIFY(shell->load());
        shell->window->resize(1280, 800);
        app().navigate(QStringLiteral("buy"));
        page = shown(QStringLiteral("commercePage"));
        QVERIFY(page);
        // The regular catalogue offers three packages in the category shown at first; waiting for
        // them means that no test starts on an empty page.
        QTRY_COMPARE(prop("packages").toList().size(), 3);
    }

    // A null handler gives Qt its default message output back.
    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void init()
    {
        // Closes a payment overlay that the previous test left open, which would otherwise lie
        // over the page.
        app().cancelPayQr();
        // The renew and switch pages take over the devices selected in the model, so a leftover
        // selection would change what they show.
        app().deviceModel()->clearSelection();
        app().navigate(QStringLiteral("home"));  // leaves switch mode
        app().navigate(QStringLiteral("buy"));
        // Drops warnings raised while the window loaded or during the navigation above, so that
        // cleanup() judges only what the test itself caused.
        pageWarnings.clear();
        sim.shop({{"settleOnStub", false}});
        // Comes after the navigation, as several tests take first() of the recorded requests and
        // expect it to be their own.
        sim.reset();
    }

    // Runs after each test function and each data row, so a script warning from the page fails the
    // very row that raised it, even if all its comparisons held.
    void cleanup() { QCOMPARE(pageWarnings, QStringList()); }

    void purchaseThroughThePage()
    {
        // Taken at run time because other tests buy or redeem devices on the same account.
        const int before = app().deviceModel()->rowCount();
        // Going to iPad first makes the later tap on iPhone a real change of category, and the
        // selected product has to follow: 201 here, then an iPhone product.
        QVERIFY(tap(QStringLiteral("cate_iPad")));
        QTRY_COMPARE(prop("pid").toString(), QStringLiteral("201"));
        QVERIFY(tap(QStringLiteral("cate_iPhone")));
        QTRY_VERIFY(shown(QStringLiteral("presetPreset")));
        QVERIFY(tap(QStringLiteral("presetPreset")));
        QTRY_COMPARE(prop("pid").toString(), QStringLiteral("103"));
        QVERIFY(tap(QStringLiteral("presetStd")));
        QVERIFY(tap(QStringLiteral("package_102")));
        QTRY_COMPARE(prop("pid").toString(), QStringLiteral("102"));
        QVERIFY(tap(QStringLiteral("numsPlus")));
        QVERIFY(tap(QStringLiteral("numsPlus")));
        QCOMPARE(prop("nums").toInt(), 3);
        // The quote comes from the server after each change, hence the retry: 3 devices at 99 make
        // 297.
        QTRY_COMPARE(app().quoteAmount(), 297.0);
        QCOMPARE(shown(QStringLiteral("amountText"))->property("text").toString(), QStringLiteral("应付 ¥297"));
        QVERIFY(tap(QStringLiteral("pay_wepay")));
        QCOMPARE(prop("payType").toString(), QStringLiteral("wepay"));

        QVERIFY(press(QStringLiteral("payButton")));
        QQuickItem* overlay = shown(QStringLiteral("payOverlay"));
        QVERIFY(overlay);
        // The overlay is already visible here, so the order request has been answered and the
        // record holds it.
        const QJsonObject pay = sim.requests(QStringLiteral("pay")).first().toObject();
        QCOMPARE(recordedValue(pay, "pid"), QStringLiteral("102"));
        QCOMPARE(recordedValue(pay, "nums"), QStringLiteral("3"));
        QCOMPARE(recordedValue(pay, "type"), QStringLiteral("wepay"));
        QCOMPARE(shown(QStringLiteral("payQrHint"))->property("text").toString(), QStringLiteral("请用微信扫码付款"));
        QQuickItem* image = shown(QStringLiteral("payQrImage"));
        QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
        QCOMPARE(image->width(), 220.0);
        QCOMPARE(shown(QStringLiteral("payOrderText"))->property("text").toString(),
                 QStringLiteral("订单 ") + app().payOrderId());

        // Marks the order as paid on the simulator only. Nothing on the page is clicked, so the
        // app has to learn of the payment by itself, close the overlay and move to the device list
        // within five seconds.
        sim.shop({{"pay", app().payOrderId()}});
        QTRY_COMPARE_WITH_TIMEOUT(app().currentPage(), QStringLiteral("devices"), 5000);
        QVERIFY(!overlay->isVisible());
        QTRY_COMPARE(app().deviceModel()->rowCount(), before + 3);
    }

    void overlayClosesWithoutPaying_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("关闭") << "button";
        QTest::newRow("beside the card") << "outside";
    }
    void overlayClosesWithoutPaying()
    {
        QFETCH(QString, how);
        QVERIFY(press(QStringLiteral("payButton")));
        QQuickItem* overlay = shown(QStringLiteral("payOverlay"));
        QVERIFY(overlay);
        // The close button goes through tap(). The other way clicks 8 pixels in from the overlay's
        // top left corner, which lies outside the card in its middle.
        if (how == QLatin1String("button"))
            QVERIFY(tap(QStringLiteral("payOverlayClose")));
        else
            shell->clickAt(overlay, QPointF(8, 8));
        // Checked without a retry: closing has to take effect within the click itself, and as
        // nothing was paid the app stays on the buy page.
        QVERIFY(!app().payQrOpen());
        QVERIFY(!overlay->isVisible());
        QCOMPARE(app().currentPage(), QStringLiteral("buy"));
    }

    void renewalFromTheWall()
    {
        const QString id = ownDevice(1);
        app().prepareRenew(id);
        QTRY_COMPARE(renewIds(), QStringList{id});
        QCOMPARE(shown(QStringLiteral("commerceTitle"))->property("text").toString(), QStringLiteral("续费云机"));
        QVERIFY(shown(QStringLiteral("renewDevice_") + id)->property("on").toBool());
        // The expected amounts are derived from the selected package's own price, so the test
        // holds for whichever package the page picks on entering renewal.
        const double price = prop("selected").toMap().value("price").toDouble();
        // Waits until a quote has been asked for, since last() below needs a record that is not
        // empty.
        QTRY_VERIFY(!sim.requests(QStringLiteral("client/product_quote")).isEmpty());
        QTRY_COMPARE(app().quoteAmount(), price);
        const QJsonObject quote = sim.requests(QStringLiteral("client/product_quote")).last().toObject();
        QCOMPARE(recordedValue(quote, "pid"), prop("pid").toString());
        QCOMPARE(recordedValue(quote, "nums"), QStringLiteral("1"));

        // A second device ticked on the page counts in the quote and the order.
        const QString other = ownDevice(2);
        QVERIFY(tap(QStringLiteral("renewDevice_") + other));
        QTRY_COMPARE(app().quoteAmount(), 2 * price);
        QVERIFY(press(QStringLiteral("payButton")));
        QTRY_VERIFY(app().payQrOpen());
        const QJsonObject pay = sim.requests(QStringLiteral("pay")).first().toObject();
        // The ids are sent comma separated in the order they were chosen: first the device from
        // the wall, then the one ticked on the page. The quantity follows from their number, 2.
        QCOMPARE(recordedValue(pay, "sbids"), id + QLatin1Char(',') + other);
        QCOMPARE(recordedValue(pay, "nums"), QStringLiteral("2"));
    }

    // The renewal chips exist only on the renewal page, and there only for the lines in sight.
    void renewalChipsOnlyWhereSeen()
    {
        // Walks the whole visual tree and counts items by name prefix, hidden ones included, so
        // the count tells what has been created and not merely what can be seen. The bool adds 0
        // or 1 per item.
        const auto chipsMade = [&] {
            int made = 0;
            const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                made += item->objectName().startsWith(QLatin1String("renewDevice_"));
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(shell->window->contentItem());
            return made;
        };
        QCOMPARE(chipsMade(), 0);
        app().navigate(QStringLiteral("renew"));
        QTRY_VERIFY(chipsMade() > 0);
        // The account has over a hundred devices, so a list that creates chips only for the lines
        // in view stays below the row count.
        QVERIFY(chipsMade() < app().deviceModel()->rowCount());
        app().navigate(QStringLiteral("devices"));
        // Leaving the page must destroy the chips, not just hide them. That may take a turn of the
        // event loop, hence the retry.
        QTRY_COMPARE(chipsMade(), 0);
    }

    void switchShowsOnlySwitchProducts()
    {
        // The selection has to be made before prepareSwitch(), because the page takes its devices
        // from it; the renewIds check below confirms this.
        app().deviceModel()->setSelected(ownDevice(), true);
        app().prepareSwitch();
        QTRY_COMPARE(prop("mode").toString(), QStringLiteral("switch"));
        QCOMPARE(shown(QStringLiteral("commerceTitle"))->property("text").toString(), QStringLiteral("购买换机"));
        QTRY_COMPARE(prop("packages").toList().size(), 1);
        QTRY_COMPARE(prop("pid").toString(), QStringLiteral("901"));
        // The category button may be either gone or merely hidden. item() is used because it looks
        // without waiting for the button to show up.
        QVERIFY(!shell->item(QStringLiteral("cate_iPhone"))
                || !shell->item(QStringLiteral("cate_iPhone"))->isVisible());
        QCOMPARE(renewIds(), QStringList{ownDevice()});
        QTRY_VERIFY(shown(QStringLiteral("payButton"))->isEnabled());
    }

    void switchWithoutOwnedSelectionKeepsTheList()
    {
        app().deviceModel()->setSelected(ownDevice(), true);
        app().prepareSwitch();
        QTRY_COMPARE(prop("mode").toString(), QStringLiteral("switch"));
        // The list is emptied by hand and the selection cleared, so pullDeviceIds has nothing to
        // take over. It must then leave the list as it is and not add a device of its own, and
        // without a device the pay button stays off.
        page->setProperty("renewIds", QVariantList());
        app().deviceModel()->clearSelection();
        call("pullDeviceIds");
        QCOMPARE(prop("renewIds").toList().size(), 0);
        QVERIFY(!shown(QStringLiteral("payButton"))->isEnabled());
    }

    void switchOnlyCatalogue_data()
    {
        // The served catalogue holds switch products only, one marked by 0 days and one by -1.
        // Buying must offer neither of them and show no category, while switching must offer both.
        QTest::addColumn<bool>("switchMode");
        QTest::addColumn<int>("cates");
        QTest::addColumn<int>("packages");
        QTest::newRow("buy mode") << false << 0 << 0;
        QTest::newRow("switch mode") << true << 0 << 2;
    }
    void switchOnlyCatalogue()
    {
        QFETCH(bool, switchMode);
        if (switchMode)
            app().deviceModel()->setSelected(ownDevice(), true);
        // On the buy page a switch reloads the catalogue.
        serveCatalogue({QJsonObject{{"proId", "s1"}, {"proName", "换机"}, {"proDays", 0}, {"proPrice", 20}},
                        QJsonObject{{"proId", "s2"}, {"proName", "换机 Pro"}, {"days", -1}, {"proPrice", 30}}},
                       [&] { switchMode ? app().prepareSwitch() : app().loadCatalog(); });
        // QTEST compares with the named column of the current row. The casts are there because
        // size() may be wider than int, and the types must match.
        QTEST(int(prop("cates").toList().size()), "cates");
        QTEST(int(prop("packages").toList().size()), "packages");
        // Buying has no package to pay for here, whereas switching has both a package and the
        // device selected above.
        QCOMPARE(shown(QStringLiteral("payButton"))->isEnabled(), switchMode);
        reloadCatalogue();
    }

    void amountFallsBackWhenTheQuoteIsZero_data()
    {
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("amount");
        // The expected texts are count times the price of product 102: 3 × 99 = 297 here and 2 ×
        // 99 = 198 in the next row.
        QTest::newRow("buy, three devices") << "buy" << 3 << "应付 ¥297";
        QTest::newRow("renew, two devices") << "renew" << 2 << "应付 ¥198";
    }
    void amountFallsBackWhenTheQuoteIsZero()
    {
        QFETCH(QString, pageName);
        QFETCH(int, count);
        QFETCH(QString, amount);
        // The reply is a success that carries an amount of 0, so the page has to work out the sum
        // itself. No times limit is given, so repeated quotes get the same answer until
        // sim.reset() at the end.
        QVERIFY(
            sim.addFault({{"route", "client/product_quote"},
                          {"body", QJsonObject{{"code", 0}, {"data", QJsonObject{{"amount", 0}, {"unitPrice", 0}}}}}}));
        if (pageName == QLatin1String("renew")) {
            // Two ids are selected before navigating, because the page copies the selection on
            // entry. The count column of this row has to be 2 to match.
            app().deviceModel()->selectIds({ownDevice(0), ownDevice(1)}, false);
            app().navigate(QStringLiteral("renew"));
            QTRY_COMPARE(renewIds().size(), count);
        } else {
            page->setProperty("nums", count);
        }
        page->setProperty("pid", QStringLiteral("102"));
        QTRY_COMPARE(app().quoteAmount(), 0.0);
        QTRY_COMPARE(shown(QStringLiteral("amountText"))->property("text").toString(), amount);
        sim.reset();
    }

    // The quantity runs from 1 to 50. Each end is tried from one step inside, where the click
    // still counts, and from the limit itself, where it must change nothing.
    void stepperLimits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("minus at 1") << 1 << "numsMinus" << 1;
        QTest::newRow("minus at 2") << 2 << "numsMinus" << 1;
        QTest::newRow("plus at 49") << 49 << "numsPlus" << 50;
        QTest::newRow("plus at 50") << 50 << "numsPlus" << 50;
    }
    void stepperLimits()
    {
        QFETCH(int, start);
        QFETCH(QString, button);
        // Setting the property directly avoids dozens of clicks to reach 49. tap() is used next
        // because at a limit the button need not be enabled.
        page->setProperty("nums", start);
        QVERIFY(tap(button));
        QTEST(prop("nums").toInt(), "result");
        QCOMPARE(shown(QStringLiteral("numsText"))->property("text").toString(), QString::number(prop("nums").toInt()));
    }

    void formatting_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariant>("arg");
        QTest::addColumn<QString>("result");
        QTest::newRow("mask 10 characters") << "maskCard" << QVariant("ABCDE12345") << "ABCDE12345";
        // Longer numbers keep the first five and the last four characters around an ellipsis:
        // KVC00 and 0001 out of KVC007300001. Ten characters, as in the row above, stay whole.
        QTest::newRow("mask 12 characters") << "maskCard" << QVariant("KVC007300001") << "KVC00…0001";
        // An empty string is still a valid QVariant, so call() passes it on as an argument and
        // does not call the function without one.
        QTest::newRow("mask empty") << "maskCard" << QVariant("") << "";
        QTest::newRow("money whole") << "money" << QVariant(99.0) << "99";
        // Whole amounts show no decimals and all others show two, so 89.1 becomes 89.10. A string,
        // even one made of digits, is not taken as an amount and gives a dash.
        QTest::newRow("money fraction") << "money" << QVariant(89.1) << "89.10";
        QTest::newRow("money zero") << "money" << QVariant(0.0) << "0";
        QTest::newRow("money not a number") << "money" << QVariant("12") << "—";
        // Builds the three fields of a package that the note is made from. The note is what is
        // left of the name once the category, its separator and a plain day text are removed.
        const auto row = [](const char* name, const char* cate, int days) {
            return QVariant(QVariantMap{{"name", name}, {"cate", cate}, {"days", days}});
        };
        QTest::newRow("note: category and day text") << "packageNote" << row("iPhone 30天", "iPhone", 30) << "";
        QTest::newRow("note: colon separator")
            << "packageNote" << row("iPhone：预装版 30天", "iPhone", 30) << "预装版 30天";
        QTest::newRow("note: dot separator") << "packageNote" << row("iPhone · 游戏多开", "iPhone", 7) << "游戏多开";
        // The gift days belong to the day text too, so nothing is left over for the note.
        QTest::newRow("note: gift form") << "packageNote" << row("iPad-30天+赠3天", "iPad", 30) << "";
        QTest::newRow("note: only the category") << "packageNote" << row("iPad", "iPad", 30) << "";
        QTest::newRow("note: switch day text") << "packageNote" << row("iPhone 换机", "iPhone", 0) << "";
        // No separator follows the category here, so iPhone is only the start of a longer word and
        // the name must stay whole.
        QTest::newRow("note: category glued to text")
            << "packageNote" << row("iPhoneX 专享", "iPhone", 7) << "iPhoneX 专享";
        QTest::newRow("note: no name") << "packageNote" << QVariant(QVariantMap{{"cate", "iPhone"}, {"days", 7}}) << "";
    }
    void formatting()
    {
        QFETCH(QString, function);
        QFETCH(QVariant, arg);
        QTEST(call(function.toLatin1().constData(), arg).toString(), "result");
    }

    void promoTagsRepeat()
    {
        QStringList tags;
        // Five calls show the wrap: there are four tags, so index 4 gives the first one again.
        for (int i = 0; i < 5; ++i)
            tags << call("promoTag", i).toString();
        QCOMPARE(tags, (QStringList{"推荐", "热销", "超值", "优选", "推荐"}));
    }

    void enteringRenewWithoutSelectionKeepsTheList()
    {
        // init() has cleared the selection, so entering the page must keep this list and not
        // overwrite it with an empty one.
        page->setProperty("renewIds", QVariantList{ownDevice(3)});
        app().navigate(QStringLiteral("renew"));
        QTRY_COMPARE(prop("mode").toString(), QStringLiteral("renew"));
        QCOMPARE(renewIds(), QStringList{ownDevice(3)});
    }

    void pastedCodesOpenDevices()
    {
        const QStringList cards = grantCards(2);
        app().navigate(QStringLiteral("redeem"));
        QVERIFY(tap(QStringLiteral("redeemOpen")));
        // Lower case and a comma between spaces imitate a careless paste. The input field must
        // keep the text as typed, while the request further down carries the codes in their
        // original upper case, joined by bare commas.
        page->setProperty("card", cards.join(QStringLiteral(" , ")).toLower());
        QCOMPARE(shown(QStringLiteral("parsedCount"))->property("text").toString(),
                 QStringLiteral("已识别 2 张 · 上限 50"));
        QCOMPARE(shown(QStringLiteral("cardInput"))->property("text").toString(),
                 cards.join(QStringLiteral(" , ")).toLower());
        const int before = app().deviceModel()->rowCount();
        QVERIFY(press(QStringLiteral("confirmRedeem")));
        QTRY_COMPARE(app().toast(), QStringLiteral("开卡成功 · 2 台"));
        // Opening devices ends on the device list, unlike renewing with codes, which stays on the
        // redeem page.
        QTRY_COMPARE(app().currentPage(), QStringLiteral("devices"));
        QTRY_COMPARE(app().deviceModel()->rowCount(), before + 2);
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.used.json")).first().toObject(), "cards"),
                 cards.join(','));
    }

    void renewingNeedsEqualCounts()
    {
        const QStringList cards = grantCards(2);
        app().navigate(QStringLiteral("redeem"));
        QVERIFY(tap(QStringLiteral("redeemRenew")));
        // The page keeps its chosen devices between tests, so the list is emptied to make the
        // counts below start from zero.
        page->setProperty("renewIds", QVariantList());
        page->setProperty("card", cards.join('\n'));
        // One device against two codes: the mismatch text appears and the button goes off. The
        // second tick makes it 2 and 2, which clears both.
        QVERIFY(tap(QStringLiteral("redeemDevice_") + ownDevice(0)));
        QTRY_VERIFY(shown(QStringLiteral("countMismatch")));
        QCOMPARE(shown(QStringLiteral("countMismatch"))->property("text").toString(),
                 QStringLiteral("码数 2 与台数 1 须一致"));
        QVERIFY(!shown(QStringLiteral("confirmRedeem"))->isEnabled());
        QVERIFY(tap(QStringLiteral("redeemDevice_") + ownDevice(1)));
        QTRY_VERIFY(shown(QStringLiteral("confirmRedeem"))->isEnabled());
        // The label is expected to be hidden here, so it is looked up with item() and not waited
        // for.
        QVERIFY(!shell->item(QStringLiteral("countMismatch"))->isVisible());
        QVERIFY(press(QStringLiteral("confirmRedeem")));
        QTRY_VERIFY(!sim.requests(QStringLiteral("redeemcode.used.json")).isEmpty());
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.used.json")).first().toObject(), "sbids"),
                 ownDevice(0) + QLatin1Char(',') + ownDevice(1));
        QTRY_COMPARE(app().toast(), QStringLiteral("续费成功 · 2 台"));
        QCOMPARE(app().currentPage(), QStringLiteral("redeem"));
        // The choice between opening and renewing is kept by the page, so it is set back for the
        // tests that follow.
        QVERIFY(tap(QStringLiteral("redeemOpen")));
    }

    void cardManager()
    {
        const QStringList cards = grantCards(3);
        app().navigate(QStringLiteral("redeem"));
        // Lists of other filters may still be on their way; the tab's own one is among them.
        const auto askedFor = [&](const QString& state) {
            for (const QJsonValue& r : sim.requests(QStringLiteral("redeemcode.list.json")))
                if (recordedValue(r.toObject(), "state") == state)
                    return true;
            return false;
        };
        // Starting with another tab makes the tap on tab 1 a real change of filter, which has to
        // ask the server for its own list.
        QVERIFY(tap(QStringLiteral("cardTab_2")));
        QCOMPARE(prop("redeemFilter").toInt(), 2);
        QTRY_VERIFY(askedFor(QStringLiteral("2")));
        QVERIFY(tap(QStringLiteral("cardTab_1")));
        QCOMPARE(prop("redeemFilter").toInt(), 1);
        // The cards were granted just now, so the last one showing up proves that a fresh list has
        // arrived.
        QTRY_VERIFY(shell->item(QStringLiteral("card_") + cards.at(2)));

        // Search hides the rows whose number and plan lack the text.
        QVERIFY(tap(QStringLiteral("cardSearch")));
        // The keys go to the window and reach the field only because the tap above gave it focus.
        // Typing the last four characters in lower case also shows that the search ignores case.
        for (const QChar c : cards.at(1).right(4).toLower())
            QTest::keyClick(shell->window, c.toLatin1());
        QTRY_VERIFY(!shell->item(QStringLiteral("card_") + cards.at(2))->isVisible());
        QVERIFY(shell->item(QStringLiteral("card_") + cards.at(1))->isVisible());
        // Clears the search so that the hidden rows come back; the ticks below need them.
        shown(QStringLiteral("cardSearch"))->setProperty("text", QString());

        // Ticks and "填入左侧".
        page->setProperty("card", QStringLiteral("typed"));
        QVERIFY(tap(QStringLiteral("cardTick_") + cards.at(0)));
        QVERIFY(tap(QStringLiteral("cardTick_") + cards.at(2)));
        // Picks are kept in the order of ticking, and the filled input lists them in that order,
        // one per line, in place of the text typed before.
        QCOMPARE(prop("pickedCards").toStringList(), (QStringList{cards.at(0), cards.at(2)}));
        QVERIFY(tap(QStringLiteral("fillLeft")));
        QCOMPARE(prop("card").toString(), cards.at(0) + QLatin1Char('\n') + cards.at(2));

        // Inverting drops the ticked cards 0 and 2 and picks card 1, which was not ticked.
        QVERIFY(tap(QStringLiteral("invertCards")));
        QVERIFY(!prop("pickedCards").toStringList().contains(cards.at(0)));
        QVERIFY(prop("pickedCards").toStringList().contains(cards.at(1)));
        QVERIFY(tap(QStringLiteral("selectAllUnused")));
        // Only a lower bound, because the account may hold further unused cards besides the three
        // granted here.
        QVERIFY(prop("pickedCards").toStringList().size() >= 3);
    }

    // A redeemed card leaves the picks with the next list; a ticked card still unused stays.
    void redeemedCardsLeaveThePicks()
    {
        const QStringList cards = grantCards(2);
        app().navigate(QStringLiteral("redeem"));
        QVERIFY(tap(QStringLiteral("cardTab_1")));
        QTRY_VERIFY(shell->item(QStringLiteral("cardTick_") + cards.at(1)));
        // Other tests can leave picks behind, and the exact comparison below needs an empty start.
        page->setProperty("pickedCards", QVariantList());
        QVERIFY(tap(QStringLiteral("cardTick_") + cards.at(0)));
        QVERIFY(tap(QStringLiteral("cardTick_") + cards.at(1)));
        QCOMPARE(prop("pickedCards").toStringList(), cards);

        // Redeems a single card by its own button while two are ticked. Only that card may leave
        // the picks; the other has to survive the reload of the list.
        QVERIFY(press(QStringLiteral("redeemNow_") + cards.at(0)));
        QTRY_COMPARE(app().toast(), QStringLiteral("开卡成功 · 1 台"));
        QTRY_COMPARE(prop("pickedCards").toStringList(), QStringList{cards.at(1)});

        // A successful opening moves the app to the device list, so the test has to come back for
        // the batch.
        app().navigate(QStringLiteral("redeem"));
        QVERIFY(press(QStringLiteral("batchRedeem")));
        // One request came from the single card and one from the batch. The second must carry only
        // the card still ticked, as the first is already used.
        QTRY_COMPARE(sim.requests(QStringLiteral("redeemcode.used.json")).size(), 2);
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.used.json")).last().toObject(), "cards"),
                 cards.at(1));
        QTRY_COMPARE(prop("pickedCards").toStringList(), QStringList());
    }

    // The heading of the card manager and its chips never cover each other and stay inside the card:
    // on one line when the card is wide enough, the chips below the heading when it is not.
    void cardManagerHeaderFits_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("1024 × 640") << QSize(1024, 640) << false;
        QTest::newRow("1600 × 900") << QSize(1600, 900) << true;
    }
    void cardManagerHeaderFits()
    {
        QFETCH(QSize, size);
        QFETCH(bool, oneLine);
        app().navigate(QStringLiteral("redeem"));
        // The window is resized only after navigating, and the size is polled because the window
        // system may apply it later.
        shell->window->resize(size);
        QTRY_COMPARE(shell->window->size(), size);
        QQuickItem* heading = shown(QStringLiteral("cardsHeading"));
        QVERIFY(heading);
        settle();
        settle();
        // Scene coordinates make the rectangles comparable although the items have different
        // parents.
        const auto rect = [](QQuickItem* it) { return it->mapRectToScene(QRectF(0, 0, it->width(), it->height())); };
        const QRectF card = rect(shown(QStringLiteral("cardListCard")));
        const QRectF head = rect(heading);
        QVERIFY(card.contains(head));
        QList<QRectF> chips;
        for (const char* name :
             {"selectAllUnused", "invertCards", "fillLeft", "batchRedeem", "cardSearch", "refreshCards"}) {
            QQuickItem* chip = shown(QLatin1String(name));
            QVERIFY2(chip, name);
            const QRectF r = rect(chip);
            QVERIFY2(card.contains(r), name);
            QVERIFY2(!r.intersects(head), name);
            // Each chip is compared with those before it, which covers every pair once the loop is
            // done.
            for (const QRectF& other : std::as_const(chips))
                QVERIFY2(!r.intersects(other), name);
            // Centres less than one pixel apart in height count as the same line. This must hold
            // for every chip in the wide window and for none in the narrow one.
            QCOMPARE(qAbs(r.center().y() - head.center().y()) < 1, oneLine);
            chips << r;
        }
        // The search field keeps its width in both layouts and is not squeezed to make room for
        // the others.
        QCOMPARE(shown(QStringLiteral("cardSearch"))->width(), 140.0);
        // The window is shared, so the size set in initTestCase() is put back.
        shell->window->resize(1280, 800);
        QTRY_COMPARE(shell->window->size(), QSize(1280, 800));
    }

    void batchWithNothingTickedRedeemsNothing()
    {
        const QStringList cards = grantCards(1);
        app().navigate(QStringLiteral("redeem"));
        page->setProperty("pickedCards", QVariantList());
        // A code stands in the input field but none is ticked: the batch must not fall back on the
        // typed code, and must leave it there.
        page->setProperty("card", cards.first());
        QVERIFY(tap(QStringLiteral("batchRedeem")));
        QCOMPARE(app().toast(), QStringLiteral("请先勾选未使用的激活码"));
        QCOMPARE(prop("card").toString(), cards.first());
        QCOMPARE(sim.requests(QStringLiteral("redeemcode.used.json")).size(), 0);
    }

    void paymentIconsLoad()
    {
        // An image with a wrong path still exists as an item, so finding it is not enough; its
        // status has to reach Ready.
        for (const QString& name : {QStringLiteral("payIcon_alipay"), QStringLiteral("payIcon_wepay")}) {
            QQuickItem* icon = shown(name);
            QVERIFY(icon);
            QTRY_COMPARE(icon->property("status").toInt(), 1);  // Image.Ready
        }
    }

    void demoCatalogueShows()
    {
        app().loadDemoCatalog();
        QTRY_COMPARE(prop("packages").toList().size(), 3);
        QCOMPARE(prop("cates").toStringList(), (QStringList{"iPhone", "iPad"}));
        // The demo products contain no preset variant, so the choice between standard and preset
        // must not be offered.
        QVERIFY(!prop("showPreset").toBool());
        QVERIFY(tap(QStringLiteral("package_p-iphone-30")));
        QTRY_COMPARE(shown(QStringLiteral("selectedText"))->property("text").toString(),
                     QStringLiteral("iPhone · 30天+赠3天"));
        // The page is shared, so the demo products are replaced by the simulator's own before the
        // test ends.
        reloadCatalogue();
    }
};

// Supplies main() with a GUI application and runs the private slots in the order they are
// declared. The .moc include below is needed because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(TestCommercePage)
#include "tst_commerce_page.moc"
