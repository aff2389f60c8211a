/*
 * Serves the simulated shop: products and quotes, orders, redeem cards, and a pair of open routes
 * that read and change the shop itself. The customer handlers check their form fields first and
 * change the shop or the fleet, both shared through ctx.state, after the last check. An order is
 * placed by pay, settled by stubPaid and reported by orderState. A card is listed by cardList, may
 * be tried with checkCards, and is spent by useCards, which turns it into leased days.
 */
#include "routes/commerce_routes.h"

#include <QJsonDocument>

#include <cmath>
#include <optional>

namespace kvsim {

namespace {

QStringList listField(const SimRequest& request, const QString& key)
{
    QStringList items;
    // Empty and blank parts are dropped and the rest trimmed, so "a,, b ," gives a and b.
    // Duplicates and order are kept.
    for (const QString& part : request.param(key).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            items << part.trimmed();
    }
    return items;
}

// Both bounds are inclusive. Empty text, other characters and numbers too large for an int all
// make toInt fail and give nullopt, so callers need one test for every kind of bad input.
std::optional<int> wholeNumber(const QString& text, int min, int max)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= min && v <= max ? std::optional<int>(v) : std::nullopt;
}

SimReply badNums()
{
    return SimReply::fail(Code::BadRequest, QStringLiteral("台数须为 1 到 %1").arg(Shop::kMaxNums));
}

// Orders and renewals act only on the customer's own devices, not on those shared with it.
std::optional<SimReply> refuseForeignDevices(const RouteContext& ctx, const QStringList& ids)
{
    // An empty list passes. An unknown device and one held by another account get the same answer,
    // so the reply does not tell them apart.
    for (const QString& id : ids) {
        const Device* d = ctx.state.fleet.find(id);
        if (!d || d->holder != ctx.session->account)
            return SimReply::fail(Code::Forbidden, QStringLiteral("无权操作设备 %1").arg(id));
    }
    return std::nullopt;
}

QJsonObject productRow(const Product& p)
{
    // Two sets of key names: here the category moves to catalogue and cateName is left empty, and
    // days and price stand in place of proDays and proPrice.
    if (p.olderKeys)
        return {{"proId", p.id},  {"proName", p.name},      {"cateName", ""},  {"catalogue", p.cate},
                {"days", p.days}, {"giftDays", p.giftDays}, {"price", p.price}};
    return {{"proId", p.id},     {"proName", p.name},      {"cateName", p.cate},
            {"proDays", p.days}, {"giftDays", p.giftDays}, {"proPrice", p.price}};
}

SimReply products(const RouteContext& ctx)
{
    const Shop& shop = ctx.state.shop;
    QJsonArray rows;
    for (const Product& p : shop.products())
        rows.append(productRow(p));
    // With the shape "data" the array itself is the reply's data; any other shape is used as the
    // name of the member holding the rows, beside total.
    if (shop.productsShape == QLatin1String("data"))
        return SimReply::ok(rows);
    return SimReply::ok(QJsonObject{{shop.productsShape, rows}, {"total", rows.size()}});
}

SimReply productQuote(const RouteContext& ctx)
{
    const Product* p = ctx.state.shop.product(ctx.request.param(QStringLiteral("pid")).trimmed());
    if (!p)
        return SimReply::fail(Code::NotFound, QStringLiteral("套餐不存在"));
    // The lower bound of 1 also keeps the division by nums below from dividing by zero.
    const std::optional<int> nums = wholeNumber(ctx.request.param(QStringLiteral("nums")), 1, Shop::kMaxNums);
    if (!nums)
        return badNums();
    const double amount = Shop::quote(*p, *nums);
    // The unit price is rounded to two decimals, so it need not multiply back to the amount: 100
    // for 3 devices gives 33.33.
    return SimReply::ok(QJsonObject{{"amount", amount}, {"unitPrice", std::round(amount / *nums * 100) / 100}});
}

// Any type but wepay gets the Alipay form; pay has already refused types other than these two.
QString paymentPayload(const QString& payType, const QString& orderId)
{
    return payType == QLatin1String("wepay") ? QStringLiteral("weixin://wxpay/bizpayurl?pr=%1").arg(orderId)
                                             : QStringLiteral("https://qr.alipay.com/kvsim-%1").arg(orderId);
}

SimReply pay(const RouteContext& ctx)
{
    Shop& shop = ctx.state.shop;
    const Product* p = shop.product(ctx.request.param(QStringLiteral("pid")).trimmed());
    if (!p)
        return SimReply::fail(Code::NotFound, QStringLiteral("套餐不存在"));
    const std::optional<int> nums = wholeNumber(ctx.request.param(QStringLiteral("nums")), 1, Shop::kMaxNums);
    if (!nums)
        return badNums();
    // The type is checked before the order is placed, as the order stores it and paymentPayload
    // chooses by it.
    const QString type = ctx.request.param(QStringLiteral("type")).trimmed();
    if (type != QLatin1String("alipay") && type != QLatin1String("wepay"))
        return SimReply::fail(Code::BadRequest, QStringLiteral("不支持的支付方式"));
    const QStringList sbids = listField(ctx.request, QStringLiteral("sbids"));
    // A product of less than one day gives no lease to a new device, so the devices it applies to
    // must be named.
    if (p->days < 1 && sbids.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("换机须选择设备"));
    // Named devices must match the count one to one: nums 3 with two sbids is refused. An empty
    // list is allowed here for products of a day or more.
    if (!sbids.isEmpty() && sbids.size() != *nums)
        return SimReply::fail(Code::BadRequest, QStringLiteral("台数与设备数不一致"));
    if (const auto refusal = refuseForeignDevices(ctx, sbids))
        return *refusal;
    const Order& o = shop.placeOrder(ctx.session->account, *p, *nums, type, sbids);
    // Built by hand because the order id goes in msg, with the payment link in data; clients need
    // that id for stubPaid and orderState.
    return SimReply{200, QJsonObject{{"code", 0}, {"msg", o.id}, {"data", paymentPayload(type, o.id)}}};
}

Order* ownOrder(const RouteContext& ctx)
{
    Order* o = ctx.state.shop.order(ctx.request.param(QStringLiteral("id")).trimmed());
    // Null stands for both an unknown order and another account's order, so callers answer the two
    // alike.
    return o && o->account == ctx.session->account ? o : nullptr;
}

SimReply orderNotFound()
{
    return SimReply::fail(Code::NotFound, QStringLiteral("订单不存在"));
}

SimReply stubPaid(const RouteContext& ctx)
{
    Order* o = ownOrder(ctx);
    if (!o)
        return orderNotFound();
    // With settleOnStub off, an unpaid order is refused here and has to be paid through
    // shopSettings first; one already Paid gets through and is answered as a success.
    if (!ctx.state.shop.settleOnStub && o->state != OrderState::Paid)
        return SimReply::fail(Code::Forbidden, QStringLiteral("订单待支付"));
    ctx.state.shop.pay(*o, ctx.state.fleet, QDateTime::currentDateTimeUtc());
    return SimReply::ok(QJsonValue::Null).with("ok", true);
}

SimReply orderState(const RouteContext& ctx)
{
    const Order* o = ownOrder(ctx);
    // The state goes out as the enum's number, so changing the values of OrderState changes what
    // clients read.
    return o ? SimReply::ok(int(o->state)) : orderNotFound();
}

QString cardStateText(CardState state)
{
    return state == CardState::Unused ? QStringLiteral("未使用")
        : state == CardState::Used    ? QStringLiteral("已使用")
                                      : QStringLiteral("已作废");
}

SimReply cardList(const RouteContext& ctx)
{
    const QString stateText = ctx.request.param(QStringLiteral("state"));
    // A missing state counts as 0, while page and page_size have no default and are refused when
    // absent.
    const std::optional<int> state = stateText.isEmpty() ? 0 : wholeNumber(stateText, 0, 3);
    const std::optional<int> page = wholeNumber(ctx.request.param(QStringLiteral("page")), 1, 100000);
    const std::optional<int> size = wholeNumber(ctx.request.param(QStringLiteral("page_size")), 1, 100);
    if (!state || !page || !size)
        return SimReply::fail(Code::BadRequest, QStringLiteral("分页参数错误"));
    const QList<RedeemCard*> cards = ctx.state.shop.cardsOf(ctx.session->account, *state);
    QJsonArray rows;
    // Pages start at 1: page 3 with size 20 begins at index 40 and stops after 20 rows or at the
    // end of the list. A page past the end gives an empty list, not an error.
    for (qsizetype i = qsizetype(*page - 1) * *size; i < cards.size() && rows.size() < *size; ++i) {
        const RedeemCard& c = *cards[i];
        const Product* p = ctx.state.shop.product(c.productId);
        // The product may no longer be found, in which case the name is empty and the card is
        // still listed.
        rows.append(QJsonObject{{"CardNo", c.cardNo},
                                {"ProName", p ? p->name : QString()},
                                {"State", int(c.state)},
                                {"StateText", cardStateText(c.state)},
                                {"ExpireTime", c.expire.toString(QStringLiteral("yyyy-MM-dd"))}});
    }
    // The count covers all matching cards, not just this page, so a client can work out the number
    // of pages.
    return SimReply::ok(QJsonObject{{"list", rows}, {"count", cards.size()}});
}

// The typed cards, each unused; a failure names the first that is not.
std::optional<SimReply> refuseCards(const RouteContext& ctx, const QStringList& numbers, QList<RedeemCard*>* cards)
{
    if (numbers.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("请输入激活码"));
    // Stops at the first bad number. By then cards may hold the ones before it, so callers must
    // use the list only when nullopt comes back.
    for (const QString& no : numbers) {
        RedeemCard* c = ctx.state.shop.card(no);
        if (!c)
            return SimReply::fail(Code::NotFound, QStringLiteral("激活码 %1 不存在").arg(no));
        // The contains test catches a number typed twice, since its card is still Unused at this
        // point.
        if (c->state != CardState::Unused || cards->contains(c))
            return SimReply::fail(Code::BadRequest, QStringLiteral("激活码 %1 %2").arg(no, cardStateText(c->state)));
        cards->append(c);
    }
    return std::nullopt;
}

SimReply checkCards(const RouteContext& ctx)
{
    // Runs the same checks as useCards on the cards but changes none of them, so a card found
    // valid here can still be spent elsewhere before it is used.
    QList<RedeemCard*> cards;
    if (const auto refusal = refuseCards(ctx, listField(ctx.request, QStringLiteral("cards")), &cards))
        return *refusal;
    return SimReply::ok(QJsonObject{{"valid", cards.size()}});
}

SimReply useCards(const RouteContext& ctx)
{
    QList<RedeemCard*> cards;
    if (const auto refusal = refuseCards(ctx, listField(ctx.request, QStringLiteral("cards")), &cards))
        return *refusal;
    const QStringList sbids = listField(ctx.request, QStringLiteral("sbids"));
    // Cards and devices are paired by position, sbids[i] with cards[i], so the sizes must agree.
    // Without devices, each card makes a new one.
    if (!sbids.isEmpty() && sbids.size() != cards.size())
        return SimReply::fail(Code::BadRequest, QStringLiteral("兑换卡数量和续费机器数不一致"));
    // The last check before anything changes: a refusal up to here leaves all cards unused and all
    // leases as they were.
    if (const auto refusal = refuseForeignDevices(ctx, sbids))
        return *refusal;
    // One moment for the whole batch, so new devices from cards of equal length expire together.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray devices;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const Product* p = ctx.state.shop.product(cards[i]->productId);
        // A card whose product is not found still counts, for 30 days.
        const int days = p ? p->leaseDays() : 30;
        if (sbids.isEmpty()) {
            devices.append(ctx.state.fleet.addLeased(ctx.session->account, now.addDays(days)));
        } else {
            ctx.state.fleet.extendLease(sbids[i], days, now);
            devices.append(sbids[i]);
        }
        cards[i]->state = CardState::Used;
    }
    return SimReply::ok(QJsonObject{{"devices", devices}});
}

SimReply shopReport(const RouteContext& ctx)
{
    return SimReply::ok(ctx.state.shop.report());
}

SimReply shopSettings(const RouteContext& ctx)
{
    // A body that is not a JSON object gives an empty one, so no setting changes and the reply is
    // just the report.
    const QJsonObject in = QJsonDocument::fromJson(ctx.request.body).object();
    Shop& shop = ctx.state.shop;
    // Negative numbers and values that are not numbers become 0.
    if (in.contains("stock"))
        shop.stock = qMax(0, in.value("stock").toInt());
    if (in.contains("settleOnStub"))
        shop.settleOnStub = in.value("settleOnStub").toBool();
    // Settings are applied in the order of these blocks, and a failure returns at once: a bad
    // shape leaves the stock set above in force, and skips pay and grantCards.
    if (in.contains("productsShape")) {
        const QString shape = in.value("productsShape").toString();
        if (shape != QLatin1String("data") && shape != QLatin1String("rows") && shape != QLatin1String("list"))
            return SimReply::fail(Code::BadRequest, QStringLiteral("productsShape must be data, rows or list"), 400);
        shop.productsShape = shape;
    }
    QJsonObject result;
    if (in.contains("pay")) {
        Order* o = shop.order(in.value("pay").toString());
        if (!o)
            return SimReply::fail(Code::NotFound, QStringLiteral("no such order"), 404);
        // Settles the order whatever settleOnStub says and whoever owns it, unlike stubPaid.
        shop.pay(*o, ctx.state.fleet, QDateTime::currentDateTimeUtc());
    }
    if (in.contains("grantCards")) {
        const QJsonObject grant = in.value("grantCards").toObject();
        // Going through QVariant lets pid be a JSON number or a string: 5 and "5" both look up
        // "5".
        const Product* p = shop.product(grant.value("pid").toVariant().toString());
        if (!p)
            return SimReply::fail(Code::NotFound, QStringLiteral("no such product"), 404);
        // A missing count means one card; others are held to 0 through 1000, so 5000 issues 1000.
        const int count = qBound(0, grant.value("count").toInt(1), 1000);
        result.insert("granted",
                      QJsonArray::fromStringList(shop.issueCards(grant.value("account").toString(), *p, count,
                                                                 QDateTime::currentDateTimeUtc())));
    }
    // Taken after the changes, so the reply shows their effect, with granted beside the report's
    // own members.
    const QJsonObject report = shop.report();
    for (auto it = report.constBegin(); it != report.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return SimReply::ok(result);
}

}  // namespace

void addCommerceRoutes(Router& router)
{
    // The customer handlers use ctx.session without testing it, so they must stay behind
    // Access::Customer. The two /__sim routes are open and read no session.
    router.add("POST", backendPath("client/products"), Access::Customer, products);
    router.add("POST", backendPath("client/product_quote"), Access::Customer, productQuote);
    router.add("POST", backendPath("pay"), Access::Customer, pay);
    router.add("POST", backendPath("pay/stub_paid"), Access::Customer, stubPaid);
    router.add("POST", backendPath("myorder.request.json"), Access::Customer, orderState);
    router.add("POST", backendPath("redeemcode.list.json"), Access::Customer, cardList);
    router.add("POST", backendPath("redeemcode.check.json"), Access::Customer, checkCards);
    router.add("POST", backendPath("redeemcode.used.json"), Access::Customer, useCards);
    router.add("GET", "/__sim/commerce", Access::Open, shopReport);
    router.add("POST", "/__sim/commerce", Access::Open, shopSettings);
}

}  // namespace kvsim
