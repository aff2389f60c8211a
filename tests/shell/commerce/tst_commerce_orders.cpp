// The shell's shop against kv-sim over real sockets: catalogue and quotes, orders with their payment
// code and polling, renewals and switches, redeem cards, and the late replies that must not act on a
// newer choice.
#include "app/AppController.h"
#include "pay_code_check.h"
#include "recorded_request.h"
#include "sim_process.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

using kvtest::recordedFormKeys;
using kvtest::recordedValue;
using kvtest::SimProcess;

namespace {

// Copies the ids out in row order, so the snapshot stays as it was when a later fleet load changes
// the model. The purchase and switch tests compare such a snapshot with the model after payment.
QStringList modelIds(AppController& app)
{
    QStringList ids;
    for (int i = 0; i < app.deviceModel()->rowCount(); ++i)
        ids << app.deviceModel()->idAt(i);
    return ids;
}

// Reads the lease end back from the text the device row shows as its status. An id that is not in
// the model, or a status that is not such a timestamp, gives an invalid QDateTime, so callers
// check isValid() before relying on a starting value.
QDateTime leaseEndOf(AppController& app, const QString& id)
{
    const int row = app.deviceModel()->indexOfId(id);
    if (row < 0)
        return {};
    QDateTime end = QDateTime::fromString(app.deviceModel()->rowAt(row).status, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // fromString() takes the digits as local time. Setting the zone keeps the digits and declares
    // them UTC; without it each comparison with currentDateTimeUtc() would be off by the machine's
    // UTC offset.
    end.setTimeZone(QTimeZone::utc());
    return end;
}

// The plan of 30 days and 3 gift days moves a lease end on, from now when it had run out; kv-sim's now
// is a moment before the test's.
bool movedBy33Days(const QDateTime& before, const QDateTime& after, const QDateTime& now)
{
    // The later of the old end and now is the starting point. With now at 1 March, an end of 10
    // March becomes 12 April; with now at 10 March, an end that passed on 1 February becomes 12
    // April as well. Both sides are compared in seconds, and a minute either way absorbs the gap
    // between the two clocks readings.
    return qAbs(after.toSecsSinceEpoch() - qMax(before, now).addDays(33).toSecsSinceEpoch()) <= 60;
}

// Every toast, in order: the controller repeats a text by emitting again.
struct Toasts {
    // Holds what was shown since construction, so a test makes its Toasts after any setup whose
    // toasts must not count. A test that expects one toast exactly uses count(), one that cares
    // about the outcome reads the last or first entry.
    QStringList seen;
    QMetaObject::Connection connection;
    explicit Toasts(AppController& app)
        : connection(QObject::connect(&app, &AppController::toastChanged, &app, [this, &app] { seen << app.toast(); }))
    {
    }
    // The controller usually outlives this object, and the lambda writes through its this pointer,
    // so the connection has to end here; otherwise the next toast would append to a destroyed
    // list.
    ~Toasts() { QObject::disconnect(connection); }
    int count(const QString& text) const { return int(seen.count(text)); }
};

// Counts the replies of one route that the controller has handled since the watch was made. The
// manager's finished comes first, and the controller's handler runs within the same emission, so a
// counted reply has been acted on. Made before the action: blocking calls to kv-sim spin the loop.
class Replies {
public:
    // Relies on the network manager being a descendant of the controller, since that is how
    // findChild() reaches it. The controller is also the context object, so the connection ends
    // with it if it goes first.
    Replies(AppController& app, const QString& route)
        : m_connection(QObject::connect(app.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, &app,
                                        [this, route](QNetworkReply* reply) {
                                            // The slash in front and the match at the end keep
                                            // routes apart that share a beginning: "pay" matches a
                                            // path ending in /pay but not one ending in
                                            // /pay/stub_paid, which a plain substring test would
                                            // count too.
                                            if (reply->url().path().endsWith(QLatin1Char('/') + route))
                                                ++m_count;
                                        }))
    {
    }
    ~Replies() { QObject::disconnect(m_connection); }
    // n is the total since construction, not a number of further replies: after wait(1), the next
    // reply is awaited with wait(2). A total already reached returns at once, and false means the
    // time ran out. The wait runs the event loop, so timers and other replies are handled
    // meanwhile.
    bool wait(int n = 1, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return m_count >= n; }, timeoutMs);
    }

private:
    QMetaObject::Connection m_connection;
    // Never set back, not even when sim.reset() clears the recorded requests; the two counts have
    // to be followed separately in a test that uses both.
    int m_count = 0;
};

// The polling timer is recognised by its interval alone, so the 3000 ms here must stay equal to
// the controller's and unique among its timers. With no match the result is nullptr. The same
// interval is why waits for a payment allow 5000 ms: at least one poll falls within them.
QTimer* payPollTimerOf(AppController& app)
{
    for (QTimer* timer : app.findChildren<QTimer*>())
        if (timer->interval() == 3000)
            return timer;
    return nullptr;
}

}  // namespace

// The tests share one kv-sim and two long-lived sessions. init() puts page, selection and recorded
// requests back, but bought devices, moved leases and granted cards stay, so a test measures
// against a value read at its own start, or asks for at least so many, rather than for a fixed
// total.
class TestCommerceOrders : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")},
                                  {QStringLiteral("bob"), QStringLiteral("bob-pw")}},
                    .devices = 160}};
    // Declared after sim, so they are destroyed before it: the controllers are gone by the time
    // the simulator they talk to is taken down. Both are null until initTestCase() has signed them
    // in.
    std::unique_ptr<AppController> customer, staff;

    // Builds a fresh controller, points it at kv-sim and returns it once its first device list is
    // complete, or nullptr when that takes more than 15 seconds. Callers must check the result,
    // because a failed sign-in is reported in no other way.
    std::unique_ptr<AppController> signedIn(const QString& user, const QString& pass)
    {
        auto app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(sim.adminBase());
        app->setUsername(user);
        // Each device-list load asks for the folders (or work groups) too; they are in before the tests count
        // requests.
        QSignalSpy folders(app.get(), &AppController::deviceGroupsChanged);
        // Both spies exist before login(), so a quick answer cannot slip past them. Either signal
        // is enough, as one kind of account loads folders and the other work groups.
        QSignalSpy workGroups(app.get(), &AppController::opsGroupsChanged);
        app->login(pass);
        if (!QTest::qWaitFor(
                [&] {
                    // All three are needed: the status text shows that the list came in, busy()
                    // that the load has ended, and a spy that the accompanying group request is
                    // answered. Stopping at the first would let a leftover request fall into a
                    // test's counts.
                    return app->statusText().contains(QStringLiteral("台设备")) && !app->busy()
                        && (!folders.isEmpty() || !workGroups.isEmpty());
                },
                15000))
            return nullptr;
        return app;
    }

    // An own device of the customer (not one shared with it), n-th in model order.
    QString ownDevice(int n = 0)
    {
        DeviceListModel& model = *customer->deviceModel();
        // The post-decrement sits behind &&, so shared rows do not use up n. With n = 1 and the
        // rows own, shared, own, the first row lowers n to 0, the second is passed over and the
        // third is returned.
        for (int i = 0; i < model.rowCount(); ++i)
            if (!model.isSharedAt(i) && n-- == 0)
                return model.idAt(i);
        // Fewer than n + 1 own devices give an empty id. The positions are worked out anew at each
        // call, so the same n can name another device after a switch or a purchase.
        return {};
    }

    bool reloadDevices()
    {
        QSignalSpy folders(customer.get(), &AppController::deviceGroupsChanged);
        customer->refreshDevices();
        return QTest::qWaitFor([&] { return !customer->busy() && !folders.isEmpty(); }, 10000)
            && customer->statusText().contains(QStringLiteral("台设备"));
    }

    // Places an order and waits for its payment code; the shown order id, or empty.
    QString orderWithCode(const QString& pid, int nums, const QString& payType, const QString& sbids = {})
    {
        QSignalSpy shown(customer.get(), &AppController::payQrChanged);
        customer->placeOrder(pid, nums, payType, sbids);
        // Needs no code on display beforehand, since an open one would end the wait at once and
        // yield the older order's id. init() closes any left-over code, and tests that place two
        // orders cancel the first. A settled or refused order opens no code and ends in the empty
        // result after 5 seconds, so such tests call placeOrder() themselves.
        if (!QTest::qWaitFor([&] { return customer->payQrOpen(); }, 5000))
            return {};
        return customer->payOrderId();
    }

    // Has kv-sim issue cards straight to the shared customer's account, without an order. They are
    // for plan 102, the one movedBy33Days() reckons with, and come back in the order in which the
    // simulator lists them.
    QStringList grantCards(int count)
    {
        const QJsonObject shop =
            sim.shop({{"grantCards", QJsonObject{{"account", "alice"}, {"pid", "102"}, {"count", count}}}});
        QStringList cards;
        for (const QJsonValue& c : shop.value("granted").toArray())
            cards << c.toString();
        return cards;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        customer = signedIn(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        staff = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(customer && staff);
        // Index 1 is the second own device, so this asks for at least two before tests that renew
        // or switch devices start.
        QVERIFY(!ownDevice(1).isEmpty());
        // The sign-in of a personal account loads the catalogue; a staff one does not.
        QTRY_COMPARE(customer->commerceHint(), QStringLiteral("已加载 6 个套餐"));
        QCOMPARE(staff->catalog().size(), 0);
    }

    // Qt Test runs this before each test function and again before each data row, so rows do not
    // inherit a page, a selection or an open code from one another.
    void init()
    {
        // A test may end with its code still shown; cancelling stops the polling that would
        // otherwise add requests to the next test. With no code open the call does nothing.
        customer->cancelPayQr();
        customer->navigate(QStringLiteral("home"));
        customer->deviceModel()->clearSelection();
        // Puts back the shop settings that single tests change: settling at once, the shape of the
        // catalogue reply and an exhausted stock.
        sim.shop({{"settleOnStub", false}, {"productsShape", "rows"}, {"stock", 1000}});
        // Last on purpose: what the clean-up above sends is dropped from the record too, so a test
        // can take first() or size() of a route as its own.
        sim.reset();
    }

    // The row's value is passed to kv-sim as productsShape. The same six plans come wrapped in a
    // different way each time, and the test expects the same result from all of them.
    void catalogueShapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("data") << "data";
        QTest::newRow("data.rows") << "rows";
        QTest::newRow("data.list") << "list";
    }
    void catalogueShapes()
    {
        QFETCH(QString, shape);
        sim.shop({{"productsShape", shape}});
        QSignalSpy changed(customer.get(), &AppController::catalogChanged);
        customer->loadCatalog();
        QVERIFY(changed.wait(5000));
        QCOMPARE(customer->commerceHint(), QStringLiteral("已加载 6 个套餐"));
        QStringList ids;
        for (const QVariant& row : customer->catalog())
            ids << row.toMap().value("proId").toString();
        // Compares the order as well as the ids. The checks by position below rest on it: index 4
        // is plan 201 and index 5 is plan 901.
        QCOMPARE(ids, (QStringList{"101", "102", "103", "104", "201", "901"}));
        const QVariantMap ipad = customer->catalog().at(4).toMap();
        QCOMPARE(ipad.value("cate").toString(), QStringLiteral("iPad"));
        QCOMPARE(ipad.value("price").toDouble(), 169.0);
        // Plan 901 is the one switchReplacesTheDevice() orders, so the mark that sets it apart as
        // a switch plan must survive the parsing.
        QVERIFY(customer->catalog().at(5).toMap().value("switchSku").toBool());
    }

    void catalogueFailures_data()
    {
        QTest::addColumn<QJsonObject>("fault");  // on client/products, once
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("toasted");  // with the hint's text
        // A refusal from the backend puts its own message into the hint and raises no toast, while
        // a transport error has no message to pass on and shows the controller's text in both
        // places.
        QTest::newRow("refused") << QJsonObject{{"code", 500}, {"msg", "货架维护中"}} << QStringLiteral("货架维护中")
                                 << false;
        QTest::newRow("transport error") << QJsonObject{{"status", 502}} << QStringLiteral("货架拉取失败") << true;
        // A row whose proId is null is dropped. Here it was the only one, so a reply with code 0
        // still ends as an empty shelf.
        QTest::newRow("no row kept")
            << QJsonObject{{"body",
                            QJsonObject{{"code", 0}, {"data", QJsonArray{QJsonObject{{"proId", QJsonValue()}}}}}}}
            << QStringLiteral("货架为空") << false;
        // Read as an empty envelope it would pass for an empty shelf.
        QTest::newRow("not JSON") << QJsonObject{{"raw", "<html>502 Bad Gateway</html>"}}
                                  << QStringLiteral("货架不可用") << false;
    }

    // Each failure is injected for one request. The six plans from before must go rather than stay
    // beside the failure hint, and the toast count is checked for 0 as well as for 1.
    void catalogueFailures()
    {
        QFETCH(QJsonObject, fault);
        QFETCH(QString, hint);
        QFETCH(bool, toasted);
        fault.insert(QStringLiteral("route"), QStringLiteral("client/products"));
        fault.insert(QStringLiteral("times"), 1);
        QVERIFY(sim.addFault(fault));
        QSignalSpy changed(customer.get(), &AppController::catalogChanged);
        Toasts toasts(*customer);
        customer->loadCatalog();
        QVERIFY(changed.wait(5000));
        QCOMPARE(customer->catalog().size(), 0);
        QCOMPARE(customer->commerceHint(), hint);
        QCOMPARE(toasts.count(hint), toasted ? 1 : 0);

        // The fault is used up, so this load reaches the normal answer. It shows that a failure is
        // not lasting, and it also puts back the catalogue that the price fallback of later quote
        // tests needs.
        customer->loadCatalog();
        QVERIFY(changed.wait(5000));
        QCOMPARE(customer->catalog().size(), 6);
    }

    void staffSeesNoCatalogue()
    {
        QSignalSpy changed(staff.get(), &AppController::catalogChanged);
        staff->loadCatalog();
        // Checked without running the event loop: the refusal must emit the signal within
        // loadCatalog() itself. The request count below confirms that the backend was not asked.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(staff->commerceHint(), QStringLiteral("请用个人账号登录后办理（60002）"));
        QCOMPARE(sim.requests(QStringLiteral("client/products")).size(), 0);
    }

    void quoteFollowsPlanAndCount_data()
    {
        QTest::addColumn<QString>("pid");
        QTest::addColumn<int>("nums");
        QTest::addColumn<QString>("sentNums");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("unit");
        QTest::newRow("one device") << "102" << 1 << "1" << 99.0 << 99.0;
        // Five times 99 is 495; a tenth off leaves 445.5, and 445.5 over 5 gives the unit price of
        // 89.1.
        QTest::newRow("a tenth off from five") << "102" << 5 << "5" << 445.5 << 89.1;
        QTest::newRow("count 0 asks for 1") << "104" << 0 << "1" << 269.0 << 269.0;
        // No catalogue row has this id, so neither the server nor the local fallback can supply a
        // price; both values must become 0 instead of keeping the known quote from before.
        QTest::newRow("unknown plan falls back to nothing") << "nope" << 2 << "2" << 0.0 << 0.0;
    }
    void quoteFollowsPlanAndCount()
    {
        QFETCH(QString, pid);
        QFETCH(int, nums);
        Replies quotes(*customer, QStringLiteral("client/product_quote"));
        customer->refreshQuote(QStringLiteral("101"), 1);  // a known quote first, so that every row changes it
        QVERIFY(quotes.wait(1));
        // Drops the first quote's request from the record, so that first() below is this row's.
        // The reply counter keeps running, hence wait(2) for the second quote.
        sim.reset();
        // The blanks around the id must not reach the server: the recorded pid is compared with
        // the bare one.
        customer->refreshQuote(QLatin1Char(' ') + pid + QLatin1Char(' '), nums);
        QVERIFY(quotes.wait(2));
        QTEST(customer->quoteAmount(), "amount");
        QTEST(customer->quoteUnit(), "unit");
        const QJsonObject sent = sim.requests(QStringLiteral("client/product_quote")).first().toObject();
        QCOMPARE(recordedValue(sent, "pid"), pid);
        QTEST(recordedValue(sent, "nums"), "sentNums");
    }

    // A quote without a positive unit price takes the total over the count (at least 1).
    void quoteWithoutUnitPrice_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<int>("nums");
        QTest::addColumn<double>("unit");
        QTest::newRow("unitPrice 0") << QJsonObject{{"amount", 300}, {"unitPrice", 0}} << 3 << 100.0;
        QTest::newRow("no unitPrice") << QJsonObject{{"amount", 300}} << 3 << 100.0;
        QTest::newRow("count 0 counts as 1") << QJsonObject{{"amount", 50}, {"unitPrice", 0}} << 0 << 50.0;
        // The server's unit price stands although 300 over 3 would give 100, so the division is a
        // substitute and not a check on the server.
        QTest::newRow("a unit price of its own") << QJsonObject{{"amount", 300}, {"unitPrice", 120}} << 3 << 120.0;
    }
    void quoteWithoutUnitPrice()
    {
        QFETCH(QJsonObject, data);
        QFETCH(int, nums);
        QVERIFY(sim.addFault(
            {{"route", "client/product_quote"}, {"body", QJsonObject{{"code", 0}, {"data", data}}}, {"times", 1}}));
        Replies quotes(*customer, QStringLiteral("client/product_quote"));
        customer->refreshQuote(QStringLiteral("102"), nums);
        QVERIFY(quotes.wait());
        QCOMPARE(customer->quoteAmount(), data.value("amount").toDouble());
        QTEST(customer->quoteUnit(), "unit");
    }

    // With the quote request failing, the price of plan 104 comes from the loaded catalogue: 3
    // times 269 is 807. The catalogue loaded at sign-in, or reloaded by a later test, is therefore
    // a precondition.
    void rejectedQuoteFallsBackToTheCatalogue()
    {
        sim.addFault({{"route", "client/product_quote"}, {"status", 500}, {"times", 1}});
        Replies quotes(*customer, QStringLiteral("client/product_quote"));
        customer->refreshQuote(QStringLiteral("104"), 3);
        QVERIFY(quotes.wait());
        QCOMPARE(customer->quoteUnit(), 269.0);
        QCOMPARE(customer->quoteAmount(), 807.0);
    }

    void latestQuoteChoiceWins()
    {
        // An older reply delivered after a newer one.
        Replies quotes(*customer, QStringLiteral("client/product_quote"));
        // Holds back the reply to one request, the next one to arrive; the request after it is
        // answered normally and so overtakes it.
        sim.addFault({{"route", "client/product_quote"}, {"hold", 1}, {"times", 1}});
        customer->refreshQuote(QStringLiteral("101"), 1);
        // The first request has to be in before the second is sent. Otherwise the hold might catch
        // the newer one and the replies would come in their natural order.
        QTRY_COMPARE(sim.requests(QStringLiteral("client/product_quote")).size(), 1);
        customer->refreshQuote(QStringLiteral("104"), 1);
        // With the older reply held, the first one counted belongs to the newer choice. The
        // second, awaited after release(), is the stale one, and the amount must not move when it
        // is handled.
        QVERIFY(quotes.wait(1));
        QCOMPARE(customer->quoteAmount(), 269.0);
        // release() reports how many replies it let go. Checking for 1 proves that one really was
        // outstanding, without which the test would pass for nothing.
        QCOMPARE(sim.release(), 1);
        QVERIFY(quotes.wait(2));
        QCOMPARE(customer->quoteAmount(), 269.0);

        // A server quote, or a rejected one that would fall back, arriving after a local computation.
        for (const QJsonObject& fault :
             {QJsonObject{{"route", "client/product_quote"}, {"hold", 1}, {"times", 1}},
              QJsonObject{{"route", "client/product_quote"}, {"status", 500}, {"hold", 1}, {"times", 1}}}) {
            sim.reset();
            QVERIFY(sim.addFault(fault));
            Replies late(*customer, QStringLiteral("client/product_quote"));
            customer->refreshQuote(QStringLiteral("102"), 2);
            QTRY_COMPARE(sim.requests(QStringLiteral("client/product_quote")).size(), 1);
            // An empty plan is settled without the server: the amount is 0 by the time the call
            // returns. The held reply for plan 102 is then older than this choice although no
            // newer request was sent, so request order alone could not tell that it is stale.
            customer->refreshQuote(QString(), 2);
            QCOMPARE(customer->quoteAmount(), 0.0);
            QCOMPARE(sim.release(), 1);
            QVERIFY(late.wait());
            QCOMPARE(customer->quoteAmount(), 0.0);
        }
    }

    // In the payloads %1 stands for the order number, which is known only once the order has been
    // placed.
    void purchasePaysThroughThePoll_data()
    {
        QTest::addColumn<QString>("payType");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("hint");
        QTest::newRow("alipay") << "alipay"
                                << "https://qr.alipay.com/kvsim-%1"
                                << "请用支付宝扫码付款";
        QTest::newRow("wepay") << "wepay"
                               << "weixin://wxpay/bizpayurl?pr=%1"
                               << "请用微信扫码付款";
    }
    // Follows a purchase from the order through the code and the polling to the new devices. The
    // paid state is set in kv-sim and not in the controller, so what closes the code is a status
    // reply.
    void purchasePaysThroughThePoll()
    {
        QFETCH(QString, payType);
        QFETCH(QString, payload);
        Toasts toasts(*customer);
        Replies polls(*customer, QStringLiteral("myorder.request.json"));
        const QStringList before = modelIds(*customer);
        const QString order = orderWithCode(QStringLiteral("102"), 2, payType);
        QVERIFY(!order.isEmpty());
        QCOMPARE(toasts.seen.last(), QStringLiteral("订单 %1 已创建，请扫码支付").arg(order));
        QTEST(customer->payQrHint(), "hint");
        // The helper compares the picture with the expected payload and returns a description of
        // the difference; an empty string is the match.
        QCOMPARE(payCodeMismatch(customer->payQrImage(), payload.arg(order)), QString());
        QVERIFY(payPollTimerOf(*customer)->isActive());
        const QJsonObject pay = sim.requests(QStringLiteral("pay")).first().toObject();
        // An exact list, so it also proves that a purchase of new devices sends no sbids field,
        // which is how a renewal names its devices.
        QCOMPARE(recordedFormKeys(pay), (QStringList{"pid", "nums", "type", "m"}));
        QCOMPARE(recordedValue(pay, "type"), payType);
        // The controller asks once whether the order is settled already. With settleOnStub off the
        // answer is no, and that is what leads to the code and the polling.
        QCOMPARE(sim.requests(QStringLiteral("pay/stub_paid")).size(), 1);

        // Unpaid polls change nothing.
        QVERIFY(polls.wait(1));
        QVERIFY(customer->payQrOpen());

        // From here the next poll finds the order paid. Nothing tells the controller directly, so
        // closing the code can take up to a full polling interval.
        sim.shop({{"pay", order}});
        QTRY_VERIFY_WITH_TIMEOUT(!customer->payQrOpen(), 5000);
        QCOMPARE(toasts.count(QStringLiteral("支付成功")), 1);
        QCOMPARE(customer->commerceHint(), QStringLiteral("已支付"));
        QCOMPARE(customer->currentPage(), QStringLiteral("devices"));
        QVERIFY(!payPollTimerOf(*customer)->isActive());
        // Two devices were ordered. The reload runs after the code has closed, hence another wait.
        // The same payment also refreshes the card list, as the check on its state field shows.
        QTRY_COMPARE(customer->deviceModel()->rowCount(), before.size() + 2);
        const QJsonArray lists = sim.requests(QStringLiteral("redeemcode.list.json"));
        QVERIFY(!lists.isEmpty());
        QCOMPARE(recordedValue(lists.last().toObject(), "state"), QStringLiteral("1"));
    }

    // With no device in stock, a paid order yields cards instead, here at least two for a count of
    // 2. The bound is not exact because the account may hold unused cards from other tests.
    void purchaseWithoutStockTurnsIntoCards()
    {
        sim.shop({{"stock", 0}});
        const QString order = orderWithCode(QStringLiteral("101"), 2, QStringLiteral("alipay"));
        QVERIFY(!order.isEmpty());
        sim.shop({{"pay", order}});
        QTRY_VERIFY_WITH_TIMEOUT(!customer->payQrOpen(), 5000);
        QTRY_VERIFY(customer->redeemCards().size() >= 2);
        QCOMPARE(customer->redeemCards().first().toMap().value("stateLabel").toString(), QStringLiteral("未使用"));
    }

    void cancellingStopsThePolling()
    {
        Toasts toasts(*customer);
        Replies polls(*customer, QStringLiteral("myorder.request.json"));
        QVERIFY(!orderWithCode(QStringLiteral("101"), 1, QStringLiteral("alipay")).isEmpty());
        QVERIFY(polls.wait(1));
        // Made after the code appeared, so the signal that opened it is not among those counted.
        QSignalSpy changed(customer.get(), &AppController::payQrChanged);
        customer->cancelPayQr();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!customer->payQrOpen());
        QCOMPARE(customer->payOrderId(), QString());
        QCOMPARE(toasts.seen.last(), QStringLiteral("已取消扫码，订单未支付可稍后在网页订单里继续"));
        QVERIFY(!payPollTimerOf(*customer)->isActive());
        const qsizetype pollsSent = sim.requests(QStringLiteral("myorder.request.json")).size();
        // A later round trip gives a stray poll the time to show.
        Replies quotes(*customer, QStringLiteral("client/product_quote"));
        customer->refreshQuote(QStringLiteral("101"), 1);
        QVERIFY(quotes.wait());
        QCOMPARE(sim.requests(QStringLiteral("myorder.request.json")).size(), pollsSent);
        // A second cancel finds nothing open and must not emit again. init() relies on this too,
        // as it cancels before each test whether or not a code is shown.
        customer->cancelPayQr();
        QCOMPARE(changed.size(), 1);
    }

    // The reply replaces the answer to pay/stub_paid, the question whether a new order is settled.
    // In sbids, "own" is a mark and not an id: the test picks a real device at run time, since ids
    // are unknown when the rows are built.
    void settlementReplies_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("sbids");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("toast");
        QTest::newRow("code 0 settles a purchase") << QJsonObject{{"code", 0}} << "" << true << "支付成功";
        QTest::newRow("code 0 settles a renewal") << QJsonObject{{"code", 0}} << "own" << true << "续费成功";
        QTest::newRow("code 403 shows the code") << QJsonObject{{"code", 403}, {"msg", "x"}} << "" << false << "";
        // An empty object says neither yes nor no. It must count as unpaid, so that a doubtful
        // answer leads to the code and not to a success message.
        QTest::newRow("no ok, no code shows the code") << QJsonObject{} << "" << false << "";
    }
    void settlementReplies()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, sbids);
        QFETCH(bool, settled);
        QFETCH(QString, toast);
        sim.addFault({{"route", "pay/stub_paid"}, {"body", reply}, {"times", 1}});
        Toasts toasts(*customer);
        Replies settlements(*customer, QStringLiteral("pay/stub_paid"));
        // Calls placeOrder() directly, because a settled order never shows a code and
        // orderWithCode() would wait for one in vain.
        customer->placeOrder(QStringLiteral("102"), 1, QStringLiteral("alipay"),
                             sbids.isEmpty() ? QString() : ownDevice());
        QVERIFY(settlements.wait());
        QCOMPARE(customer->payQrOpen(), !settled);
        QCOMPARE(customer->busy(), settled);  // a settled order reloads the fleet
        if (settled) {
            QCOMPARE(toasts.seen.last(), toast);
            // Without a code on display payOrderId() is of no use here, so the order number is
            // read from the id the controller sent to the settlement route.
            const QString order = recordedValue(sim.requests(QStringLiteral("pay/stub_paid")).first().toObject(), "id");
            QCOMPARE(customer->commerceHint(), QStringLiteral("订单 %1 已支付").arg(order));
            QCOMPARE(customer->currentPage(), QStringLiteral("devices"));
            QTRY_VERIFY(!sim.requests(QStringLiteral("client/device_list")).isEmpty());
        }
    }

    // Here kv-sim itself settles the order when asked, in place of an injected reply. No code
    // appears, nothing is polled, and the one device ordered must still reach the model.
    void backendSettlingOnStub()
    {
        sim.shop({{"settleOnStub", true}});
        const QStringList before = modelIds(*customer);
        Toasts toasts(*customer);
        customer->placeOrder(QStringLiteral("101"), 1, QStringLiteral("alipay"), QString());
        QTRY_COMPARE(toasts.count(QStringLiteral("支付成功")), 1);
        QVERIFY(!customer->payQrOpen());
        QTRY_COMPARE(customer->deviceModel()->rowCount(), before.size() + 1);
    }

    void renewalMovesTheLeaseEnd()
    {
        const QString id = ownDevice(1);
        Toasts toasts(*customer);
        // The blanks are there to be trimmed: the selection below must hold the bare id and
        // nothing else, so an earlier selection would show up as well.
        customer->prepareRenew(QLatin1Char(' ') + id + QLatin1Char(' '));
        QCOMPARE(customer->currentPage(), QStringLiteral("renew"));
        QCOMPARE(customer->deviceModel()->selectedIds(), QStringList{id});
        QCOMPARE(toasts.seen.last(), QStringLiteral("已带入该机 · 请选续费套餐"));
        const QDateTime before = leaseEndOf(*customer, id);
        QVERIFY(before.isValid());

        // The devices to renew are taken from the selection that prepareRenew() made, as the page
        // would do it. The recorded sbids value then shows that the order names this device alone.
        const QString order =
            orderWithCode(QStringLiteral("102"), 1, QStringLiteral("alipay"), customer->ownedSelectedIds());
        QVERIFY(!order.isEmpty());
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("pay")).first().toObject(), "sbids"), id);
        sim.shop({{"pay", order}});
        QTRY_VERIFY_WITH_TIMEOUT(!customer->payQrOpen(), 5000);
        // Read once the payment has been noticed. It matters if the lease had already run out,
        // because the new term then counts from now; the short delay since the payment stays
        // within the tolerance of movedBy33Days().
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTRY_VERIFY(leaseEndOf(*customer, id) != before);
        QVERIFY(movedBy33Days(before, leaseEndOf(*customer, id), now));
    }

    void switchReplacesTheDevice()
    {
        const QString id = ownDevice(2);
        customer->deviceModel()->setSelected(id, true);
        customer->prepareSwitch();
        QCOMPARE(customer->commerceKind(), QStringLiteral("switch"));
        QCOMPARE(customer->currentPage(), QStringLiteral("buy"));
        const QString order =
            orderWithCode(QStringLiteral("901"), 1, QStringLiteral("alipay"), customer->ownedSelectedIds());
        QVERIFY(!order.isEmpty());
        // Taken after the order but before the payment. The old id must vanish while the number of
        // devices stays the same, and together these prove a replacement and not merely a removal.
        const QStringList before = modelIds(*customer);
        sim.shop({{"pay", order}});
        QTRY_VERIFY_WITH_TIMEOUT(!customer->payQrOpen(), 5000);
        QTRY_VERIFY(!modelIds(*customer).contains(id));
        QCOMPARE(modelIds(*customer).size(), before.size());
        // Leaving the buy page ends switch mode.
        QCOMPARE(customer->commerceKind(), QString());
    }

    // payRequests tells where an order fails: 0 means the controller refused it before sending
    // anything, 1 that the request went out and the reply was turned down.
    void refusalsAndFailures_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("pid");
        QTest::addColumn<QString>("sbids");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("payRequests");
        const QJsonObject none;
        QTest::newRow("no plan") << "user" << none << "  "
                                 << ""
                                 << "请选择套餐" << 0;
        QTest::newRow("staff") << "staff" << none << "102"
                               << ""
                               << "请用个人账号办理" << 0;
        QTest::newRow("pay rejected with msg")
            << "user" << QJsonObject{{"route", "pay"}, {"code", 500}, {"msg", "库存不足"}} << "102"
            << ""
            << "库存不足" << 1;
        // The body is given whole so that it lacks a msg field altogether; the controller then has
        // to fall back on its own text.
        QTest::newRow("pay rejected without msg")
            << "user" << QJsonObject{{"route", "pay"}, {"body", QJsonObject{{"code", 500}}}} << "102"
            << ""
            << "下单失败" << 1;
        // A successful reply to pay carries the order number in msg and the payload of the code in
        // data. Here the number is empty, and a payload without an order to poll for is of no use.
        QTest::newRow("no order id") << "user"
                                     << QJsonObject{{"route", "pay"},
                                                    {"body", QJsonObject{{"code", 0}, {"msg", ""}, {"data", "x"}}}}
                                     << "102"
                                     << ""
                                     << "未返回订单号" << 1;
        // The opposite case: the order exists but there is nothing to draw. The toast names the
        // number, so the user can find the order again.
        QTest::newRow("no payload") << "user"
                                    << QJsonObject{{"route", "pay"},
                                                   {"body", QJsonObject{{"code", 0}, {"msg", "KVX1"}, {"data", ""}}}}
                                    << "102"
                                    << ""
                                    << "订单 KVX1 已创建，但没有付款码" << 1;
        // No fault is injected: kv-sim itself refuses the device id, and its message must reach
        // the toast unchanged.
        QTest::newRow("renewal of a foreign device") << "user" << none << "102"
                                                     << "1"
                                                     << "无权操作设备 1" << 1;
    }
    void refusalsAndFailures()
    {
        QFETCH(QString, role);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, pid);
        QFETCH(QString, sbids);
        QFETCH(QString, toast);
        QFETCH(int, payRequests);
        AppController& app = role == QLatin1String("user") ? *customer : *staff;
        if (!fault.isEmpty()) {
            fault.insert("times", 1);
            QVERIFY(sim.addFault(fault));
        }
        Toasts toasts(app);
        app.placeOrder(pid, 1, QStringLiteral("alipay"), sbids);
        // Serves both kinds of row. A local refusal has its toast by the time placeOrder()
        // returns, while a rejected request needs the wait and must also leave busy().
        QTRY_VERIFY(!toasts.seen.isEmpty() && !app.busy());
        QCOMPARE(toasts.seen.last(), toast);
        QVERIFY(!app.payQrOpen());
        QCOMPARE(sim.requests(QStringLiteral("pay")).size(), payRequests);
    }

    // Covers the values put in place of missing ones: a count of 0 goes out as 1 and an empty
    // payment type as alipay.
    void countZeroIsSentAsOne()
    {
        QVERIFY(!orderWithCode(QStringLiteral("101"), 0, QString()).isEmpty());
        const QJsonObject pay = sim.requests(QStringLiteral("pay")).first().toObject();
        QCOMPARE(recordedValue(pay, "nums"), QStringLiteral("1"));
        QCOMPARE(recordedValue(pay, "type"), QStringLiteral("alipay"));
        QCOMPARE(recordedValue(pay, "m"), QStringLiteral("1"));
    }

    void payloadNoCodeHolds()
    {
        const QString shown = orderWithCode(QStringLiteral("101"), 1, QStringLiteral("alipay"));
        QVERIFY(!shown.isEmpty());
        const QString image = customer->payQrImage();
        // The reply is a valid order as far as its number goes, but its payload of 2400 characters
        // is more than the controller can turn into a code.
        sim.addFault({{"route", "pay"},
                      {"body", QJsonObject{{"code", 0}, {"msg", "KVLONG"}, {"data", QString(2400, QLatin1Char('a'))}}},
                      {"times", 1}});
        Toasts toasts(*customer);
        Replies settlements(*customer, QStringLiteral("pay/stub_paid"));
        customer->placeOrder(QStringLiteral("101"), 1, QStringLiteral("alipay"), QString());
        // The drawing fails only after the settlement question has been answered, so that reply is
        // the point to wait for.
        QVERIFY(settlements.wait());
        QCOMPARE(toasts.seen.last(), QStringLiteral("无法生成付款码，请重试"));
        // The failed order must not take over half of the display. Number, picture and polling
        // still belong to the earlier order, which can still be paid.
        QCOMPARE(customer->payOrderId(), shown);
        QCOMPARE(customer->payQrImage(), image);
        QVERIFY(payPollTimerOf(*customer)->isActive());
    }

    // entry chooses between prepareSwitch() and prepareRenew(); pick says what is selected
    // beforehand. A shared or unknown device must count as nothing selected, hence the same toast
    // in all three customer rows.
    void wallEntriesRefuse_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("toast");
        QTest::newRow("switch, staff") << "staff"
                                       << "switch"
                                       << ""
                                       << "换机请用个人账号购买套餐";
        QTest::newRow("renew, staff") << "staff"
                                      << "renew"
                                      << ""
                                      << "续费请用个人账号";
        QTest::newRow("switch, nothing ticked") << "user"
                                                << "switch"
                                                << ""
                                                << "请先勾选自己的设备";
        QTest::newRow("switch, only a shared device") << "user"
                                                      << "switch"
                                                      << "shared"
                                                      << "请先勾选自己的设备";
        QTest::newRow("switch, only an unknown id") << "user"
                                                    << "switch"
                                                    << "unknown"
                                                    << "请先勾选自己的设备";
    }
    void wallEntriesRefuse()
    {
        QFETCH(QString, role);
        QFETCH(QString, entry);
        QFETCH(QString, pick);
        AppController& app = role == QLatin1String("user") ? *customer : *staff;
        DeviceListModel& model = *app.deviceModel();
        if (pick == QLatin1String("shared")) {
            // Looks for the first shared row. A fleet without one cannot produce the case, so the
            // row is skipped and not failed.
            int row = 0;
            while (row < model.rowCount() && !model.isSharedAt(row))
                ++row;
            if (row == model.rowCount())
                QSKIP("the seeded fleet shares nothing with the customer");
            model.setSelected(model.idAt(row), true);
        } else if (pick == QLatin1String("unknown")) {
            model.selectIds({QStringLiteral("999")}, false);
        }
        Toasts toasts(app);
        if (entry == QLatin1String("switch"))
            app.prepareSwitch();
        else
            app.prepareRenew(QStringLiteral("1"));
        // value(0) gives an empty string when no toast came, so the comparison fails cleanly
        // instead of reading past the end of the list. The refusal is expected within the call,
        // without a wait.
        QTEST(toasts.seen.value(0), "toast");
        QCOMPARE(app.currentPage(), QStringLiteral("home"));
        QCOMPARE(app.commerceKind(), QString());
        // init() clears the customer's selection alone, while app may be the staff session here.
        model.clearSelection();
    }

    void navigationLoads()
    {
        Replies catalogues(*customer, QStringLiteral("client/products"));
        customer->navigate(QStringLiteral("buy"));
        QVERIFY(catalogues.wait(1));
        // Switching starts from a buy page that is already open, and it must load the catalogue
        // again: one request for the navigation and one for the switch make the two counted below.
        customer->deviceModel()->setSelected(ownDevice(), true);
        customer->prepareSwitch();
        QCOMPARE(customer->currentPage(), QStringLiteral("buy"));
        QVERIFY(catalogues.wait(2));
        QCOMPARE(sim.requests(QStringLiteral("client/products")).size(), 2);

        sim.reset();
        Replies lists(*customer, QStringLiteral("redeemcode.list.json"));
        customer->navigate(QStringLiteral("redeem"));
        QCOMPARE(customer->commerceKind(), QString());
        QTRY_COMPARE(sim.requests(QStringLiteral("redeemcode.list.json")).size(), 1);
        const QJsonArray sent = sim.requests();
        // Leaving the buy page in switch mode reloads the catalogue as the mode ends, and opening
        // the redeem page loads the cards. The record must hold these two and nothing more, in
        // this order.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).toObject().value("route").toString(), QStringLiteral("client/products"));
        QCOMPARE(recordedValue(sent.at(1).toObject(), "state"), QStringLiteral("1"));
        QCOMPARE(recordedFormKeys(sent.at(1).toObject()), (QStringList{"state", "page", "page_size"}));
        QCOMPARE(recordedValue(sent.at(1).toObject(), "page_size"), QStringLiteral("50"));

        QVERIFY(lists.wait());
        Replies quotes(*customer, QStringLiteral("client/product_quote"));
        // The page is already open, so navigating to it asks for nothing. The two earlier requests
        // and the quote make 3; a reload of the cards would make it 4.
        customer->navigate(QStringLiteral("redeem"));
        customer->refreshQuote(QStringLiteral("101"), 1);  // a round trip in which a reload would show
        QVERIFY(quotes.wait());
        QCOMPARE(sim.requests().size(), 3);
    }

    // A late status reply for a cancelled order while a newer order's code is shown acts on nothing.
    void lateStatusOfCancelledOrderLeavesTheNewCode()
    {
        Toasts toasts(*customer);
        const QString first = orderWithCode(QStringLiteral("101"), 1, QStringLiteral("alipay"));
        // Has to be in place before the first poll, which the timer sends some seconds after the
        // code appears. The wait below then makes sure that this poll is the one held.
        QVERIFY(sim.addFault({{"route", "myorder.request.json"}, {"hold", 1}, {"times", 1}}));
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests(QStringLiteral("myorder.request.json")).size() == 1, 5000);
        // Paid only after the poll arrived, yet the held reply still reports it:
        // lateStatusOfCancelledOrderWithNothingNewerCounts() expects success from this same
        // sequence. The reply let go later is thus a real success for the wrong order.
        sim.shop({{"pay", first}});
        customer->cancelPayQr();
        const QString second = orderWithCode(QStringLiteral("101"), 1, QStringLiteral("wepay"));
        QVERIFY(!second.isEmpty() && second != first);

        Replies polls(*customer, QStringLiteral("myorder.request.json"));
        QCOMPARE(sim.release(), 1);
        QVERIFY(polls.wait());
        // Four signs that the success of the first order was ignored: the code is open, it is
        // still the second one's, no success was announced, and the page has not changed to the
        // devices.
        QVERIFY(customer->payQrOpen());
        QCOMPARE(customer->payOrderId(), second);
        QCOMPARE(toasts.count(QStringLiteral("支付成功")), 0);
        QCOMPARE(customer->currentPage(), QStringLiteral("home"));

        // The second order must still be payable: ignoring the late reply must not have stopped
        // its polling. One success toast over the whole test proves that the first order never
        // caused one.
        sim.shop({{"pay", second}});
        QTRY_VERIFY_WITH_TIMEOUT(!customer->payQrOpen(), 5000);
        QCOMPARE(toasts.count(QStringLiteral("支付成功")), 1);
    }

    void newOrderPaysWhileAnOldStatusIsHeld()
    {
        Toasts toasts(*customer);
        QVERIFY(!orderWithCode(QStringLiteral("101"), 1, QStringLiteral("alipay")).isEmpty());
        QVERIFY(sim.addFault({{"route", "myorder.request.json"}, {"hold", 1}, {"times", 1}}));
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests(QStringLiteral("myorder.request.json")).size() == 1, 5000);
        customer->cancelPayQr();
        const QString second = orderWithCode(QStringLiteral("101"), 1, QStringLiteral("alipay"));
        // Only the second order is paid here. The controller may not wait for the outstanding
        // reply before it polls again, or this payment would go unnoticed.
        sim.shop({{"pay", second}});
        // Polls go on while the old one is outstanding.
        QTRY_VERIFY_WITH_TIMEOUT(!customer->payQrOpen(), 5000);
        QCOMPARE(toasts.count(QStringLiteral("支付成功")), 1);
        Replies polls(*customer, QStringLiteral("myorder.request.json"));
        // The reply of the cancelled order now arrives with no code shown. That order was never
        // paid, so the number of success toasts must stay at 1.
        QCOMPARE(sim.release(), 1);
        QVERIFY(polls.wait());
        QCOMPARE(toasts.count(QStringLiteral("支付成功")), 1);
    }

    void lateStatusOfCancelledOrderWithNothingNewerCounts()
    {
        Toasts toasts(*customer);
        const QString order = orderWithCode(QStringLiteral("101"), 1, QStringLiteral("alipay"));
        QVERIFY(sim.addFault({{"route", "myorder.request.json"}, {"hold", 1}, {"times", 1}}));
        QTRY_VERIFY_WITH_TIMEOUT(sim.requests(QStringLiteral("myorder.request.json")).size() == 1, 5000);
        sim.shop({{"pay", order}});
        customer->cancelPayQr();
        // Counted after the cancel and before the release, so a further device list can be put
        // down to the late reply.
        const qsizetype lists = sim.requests(QStringLiteral("client/device_list")).size();
        Replies polls(*customer, QStringLiteral("myorder.request.json"));
        QCOMPARE(sim.release(), 1);
        QVERIFY(polls.wait());
        // Cancelling closes the code but does not undo a payment. With no newer order on display,
        // the late success is announced and the fleet reloaded, unlike in
        // lateStatusOfCancelledOrderLeavesTheNewCode().
        QCOMPARE(toasts.count(QStringLiteral("支付成功")), 1);
        QCOMPARE(customer->currentPage(), QStringLiteral("devices"));
        QTRY_VERIFY(sim.requests(QStringLiteral("client/device_list")).size() > lists);
    }

    void repliesOfAnEndedSessionChangeNothing_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("settlement") << "pay/stub_paid";
        QTest::newRow("card check") << "redeemcode.check.json";
        QTest::newRow("redemption") << "redeemcode.used.json";
    }
    // The route of each row serves twice: it says which reply to hold and which action to start.
    void repliesOfAnEndedSessionChangeNothing()
    {
        QFETCH(QString, route);
        // A session of its own, because the test logs out; doing that with the shared customer
        // would leave the following tests without one.
        auto app = signedIn(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        QVERIFY(app);
        const QStringList cards = grantCards(1);
        QVERIFY(sim.addFault({{"route", route}, {"hold", 1}, {"times", 1}}));
        if (route == QLatin1String("pay/stub_paid"))
            app->placeOrder(QStringLiteral("101"), 1, QStringLiteral("alipay"), QString());
        else if (route == QLatin1String("redeemcode.check.json"))
            app->checkRedeemCode(cards.first());
        else
            app->redeemCode(cards.first());
        // The request must have reached kv-sim before the logout, so that its reply belongs to the
        // session that has ended.
        QTRY_COMPARE(sim.requests(route).size(), 1);
        app->logout();
        // Made after logout(), so a toast from the logout itself is not counted. What is recorded
        // from here on could only come from the late reply.
        Toasts toasts(*app);
        Replies late(*app, route);
        QCOMPARE(sim.release(), 1);
        QVERIFY(late.wait());
        QCOMPARE(toasts.seen, QStringList());
        QVERIFY(!app->payQrOpen());
        QCOMPARE(app->currentPage(), QStringLiteral("home"));
        QCOMPARE(app->commerceHint(), QString());
    }

    void cardListAndFilters()
    {
        const QStringList cards = grantCards(3);
        QSignalSpy changed(customer.get(), &AppController::redeemCardsChanged);
        customer->loadRedeemCards();
        QVERIFY(changed.wait(5000));
        QVERIFY(customer->redeemCards().size() >= 3);
        // The newest card is expected at the end of the list, so the last one granted identifies
        // the entry even when other tests have left cards behind.
        const QVariantMap last = customer->redeemCards().last().toMap();
        QCOMPARE(last.value("cardNo").toString(), cards.last());
        QCOMPARE(last.value("proName").toString(), QStringLiteral("iPhone 30天"));
        QCOMPARE(last.value("state").toInt(), 1);
        QVERIFY(!last.value("expire").toString().isEmpty());
        // loadRedeemCards() was called without an argument; its default must reach the server as
        // state 1, the cards not yet used.
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.list.json")).last().toObject(), "state"),
                 QStringLiteral("1"));

        // A failed list leaves no cards.
        sim.addFault({{"route", "redeemcode.list.json"}, {"status", 500}, {"times", 1}});
        // The list held cards a moment ago, so a size of 0 shows that the failure cleared them and
        // did not leave the old filter's result in place.
        customer->loadRedeemCards(QStringLiteral("2"));
        QVERIFY(changed.wait(5000));
        QCOMPARE(customer->redeemCards().size(), 0);
    }

    void latestCardListWins()
    {
        const QStringList cards = grantCards(2);
        Replies lists(*customer, QStringLiteral("redeemcode.list.json"));
        // Uses up one of the two cards, so the account has a used card, which tells the two
        // filters apart. The redemption reloads the list itself, and that is the first reply
        // counted.
        customer->redeemCode(cards.first());
        QVERIFY(lists.wait(1));  // the redemption's own reload
        QVERIFY(sim.addFault({{"route", "redeemcode.list.json"}, {"hold", 1}, {"times", 1}}));
        customer->loadRedeemCards(QStringLiteral("1"));
        QTRY_COMPARE(sim.requests(QStringLiteral("redeemcode.list.json")).size(), 2);
        customer->loadRedeemCards(QStringLiteral("0"));
        QVERIFY(lists.wait(2));
        const QVariantList all = customer->redeemCards();
        bool hasUsed = false;
        for (const QVariant& c : all)
            hasUsed = hasUsed || c.toMap().value("state").toInt() == 2;
        // A used card has state 2 and can be in the list for filter 0 but not in the one for
        // filter 1. Finding one proves that the newer choice is shown before the older reply is
        // let go.
        QVERIFY(hasUsed);
        QCOMPARE(sim.release(), 1);
        QVERIFY(lists.wait(3));
        QCOMPARE(customer->redeemCards(), all);
    }

    void checkReplies_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("toast");
        // An empty body means that no fault is set and kv-sim answers itself. Its data is an
        // object, which the hint shows as compact JSON; text is shown as it is, and null gives way
        // to a standard sentence. The 2 in the toasts is the number of codes entered.
        QTest::newRow("kv-sim's count") << QJsonObject() << "{\"valid\":2}"
                                        << "校验通过（2 张）";
        QTest::newRow("null data") << QJsonObject{{"code", 0}, {"data", QJsonValue()}} << "校验通过，可兑换 · 2 张"
                                   << "校验通过（2 张）";
        QTest::newRow("text data") << QJsonObject{{"code", 0}, {"data", "可用"}} << "可用"
                                   << "校验通过（2 张）";
        // The empty hint stands for "unchanged": the test then compares with the text read before
        // the check.
        QTest::newRow("rejected without msg") << QJsonObject{{"code", 500}} << ""
                                              << "校验失败";
    }
    void checkReplies()
    {
        QFETCH(QJsonObject, body);
        QFETCH(QString, hint);
        const QStringList cards = grantCards(2);
        if (!body.isEmpty())
            QVERIFY(sim.addFault({{"route", "redeemcode.check.json"}, {"body", body}, {"times", 1}}));
        customer->navigate(QStringLiteral("home"));
        const QString before = customer->commerceHint();
        Toasts toasts(*customer);
        Replies replies(*customer, QStringLiteral("redeemcode.check.json"));
        // Two separators in a row and lower case stand for pasted input. For cards AB1 and CD2 the
        // text is "ab1", a blank, a line break and "cd2", and the server must receive "AB1,CD2".
        customer->checkRedeemCode(cards.join(QStringLiteral(" \n")).toLower());
        QVERIFY(replies.wait());
        QTEST(toasts.seen.value(0), "toast");
        QCOMPARE(customer->commerceHint(), hint.isEmpty() ? before : hint);
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.check.json")).first().toObject(), "cards"),
                 cards.join(','));
    }

    void unknownCardIsRefused()
    {
        Toasts toasts(*customer);
        Replies replies(*customer, QStringLiteral("redeemcode.check.json"));
        customer->checkRedeemCode(QStringLiteral("nosuch"));
        QVERIFY(replies.wait());
        // The message comes from kv-sim and names the code as it was received, so the capitals
        // show that it was converted before sending.
        QCOMPARE(toasts.seen.value(0), QStringLiteral("激活码 NOSUCH 不存在"));
    }

    void redeemOpensDevices()
    {
        const QStringList cards = grantCards(2);
        const qsizetype before = customer->deviceModel()->rowCount();
        Toasts toasts(*customer);
        Replies replies(*customer, QStringLiteral("redeemcode.used.json"));
        customer->redeemCode(cards.join(QLatin1Char(';')));
        QVERIFY(replies.wait());
        QCOMPARE(toasts.seen.value(0), QStringLiteral("开卡成功 · 2 台"));
        QCOMPARE(customer->commerceHint(), QStringLiteral("已开卡 2 台"));
        QCOMPARE(customer->currentPage(), QStringLiteral("devices"));
        QTRY_COMPARE(customer->deviceModel()->rowCount(), before + 2);
        // Without devices to renew the field must be missing, not empty. Its absence is what makes
        // this a request for new devices.
        QVERIFY(!recordedFormKeys(sim.requests(QStringLiteral("redeemcode.used.json")).first().toObject())
                     .contains("sbids"));
        // After a redemption the list is loaded with filter 0, so the cards just used stay
        // visible; a purchase asks for filter 1 instead.
        QTRY_COMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.list.json")).last().toObject(), "state"),
                     QStringLiteral("0"));
    }

    void redeemRenewsWithEqualCounts()
    {
        const QStringList cards = grantCards(2);
        const QString a = ownDevice(3), b = ownDevice(4);
        const QDateTime endA = leaseEndOf(*customer, a), endB = leaseEndOf(*customer, b);
        customer->navigate(QStringLiteral("redeem"));
        Toasts toasts(*customer);
        Replies replies(*customer, QStringLiteral("redeemcode.used.json"));
        // The blank entry between the two commas must be dropped. Counted as a device it would
        // make three against two cards and the redemption would be refused; the recorded sbids
        // value has to be the two ids with one comma.
        customer->redeemCode(cards.join(QLatin1Char(' ')), a + QStringLiteral(", ,") + b);
        QVERIFY(replies.wait());
        QCOMPARE(toasts.seen.value(0), QStringLiteral("续费成功 · 2 台"));
        QCOMPARE(customer->commerceHint(), QStringLiteral("已续费 2 台"));
        // A renewal stays on the redeem page, whereas opening new devices moves on to the device
        // page.
        QCOMPARE(customer->currentPage(), QStringLiteral("redeem"));
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("redeemcode.used.json")).first().toObject(), "sbids"),
                 a + ',' + b);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QTRY_VERIFY(leaseEndOf(*customer, a) != endA);
        QVERIFY(movedBy33Days(endA, leaseEndOf(*customer, a), now));
        // Each device moves on by one card's term of 33 days, so the two cards are shared out and
        // not both put on one device. Waiting for the first is enough, as one load brings both
        // rows.
        QVERIFY(movedBy33Days(endB, leaseEndOf(*customer, b), now));
    }

    void redeemRefusals_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("sbids");
        QTest::addColumn<QString>("toast");
        // The input consists of separators alone, so splitting it leaves no code.
        QTest::newRow("no code") << "user"
                                 << " ;, "
                                 << ""
                                 << "请输入激活码";
        QTest::newRow("two codes for one device") << "user"
                                                  << "a b"
                                                  << "1"
                                                  << "兑换卡数量和续费机器数不一致";
        // Both reasons to refuse apply to this row. The toast fixes their order: counts are
        // compared before the kind of account is looked at.
        QTest::newRow("count test before the session test") << "staff"
                                                            << "a b"
                                                            << "1"
                                                            << "兑换卡数量和续费机器数不一致";
        QTest::newRow("staff") << "staff"
                               << "a"
                               << ""
                               << "请用个人账号兑换";
    }
    void redeemRefusals()
    {
        QFETCH(QString, role);
        QFETCH(QString, cards);
        QFETCH(QString, sbids);
        AppController& app = role == QLatin1String("user") ? *customer : *staff;
        Toasts toasts(app);
        app.redeemCode(cards, sbids);
        // No wait is needed, since each refusal happens within redeemCode(). busy() and the
        // request count confirm that nothing was started.
        QTEST(toasts.seen.value(0), "toast");
        QVERIFY(!app.busy());
        QCOMPARE(sim.requests(QStringLiteral("redeemcode.used.json")).size(), 0);
    }
};

// Supplies main() with the application object and the event loop that the waits run on. As the
// Q_OBJECT class is declared in a .cpp, its moc code has to be included below it, or the class
// would lack its meta-object at link time.
QTEST_MAIN(TestCommerceOrders)
#include "tst_commerce_orders.moc"
