/*
 * Sells leases from a fixed product list. placeOrder() only records an order; pay() delivers it
 * through the fleet, as replaced devices, longer leases, new devices or redeem cards when stock
 * runs short. Orders refer to products by the text of their id, so pay() looks the product up
 * again.
 */
#include "state/shop.h"

#include <cmath>

namespace kvsim {

QString Product::idText() const
{
    // Ids are held as JSON numbers or strings, and both must compare alike: 102 and "102" give the
    // same text.
    return id.isDouble() ? QString::number(qint64(id.toDouble())) : id.toString();
}

Shop::Shop()
{
    m_products = {
        {QStringLiteral("101"), QStringLiteral("iPhone 7天"), QStringLiteral("iPhone"), 7, 0, 29.9},
        {102, QStringLiteral("iPhone 30天"), QStringLiteral("iPhone"), 30, 3, 99},
        {QStringLiteral("103"), QStringLiteral("iPhone 预装版 30天"), QStringLiteral("iPhone"), 30, 3, 129},
        {104, QStringLiteral("iPhone 90天"), QStringLiteral("iPhone"), 90, 7, 269},
        {QStringLiteral("201"), QStringLiteral("iPad 30天"), QStringLiteral("iPad"), 30, 0, 169, true},
        {QStringLiteral("901"), QStringLiteral("换机"), QStringLiteral("iPhone"), 0, 0, 20},
    };
}

const Product* Shop::product(const QString& id) const
{
    for (const Product& p : m_products) {
        if (p.idText() == id)
            return &p;
    }
    return nullptr;
}

double Shop::quote(const Product& product, int nums)
{
    // From 5 pieces on the whole amount is cut by a tenth, then rounded to two decimals: at 29.9
    // each, 4 cost 119.6 and 5 cost 134.55.
    const double amount = product.price * nums * (nums >= 5 ? 0.9 : 1.0);
    return std::round(amount * 100) / 100;
}

Order& Shop::placeOrder(const QString& account, const Product& product, int nums, const QString& payType,
                        const QStringList& sbids)
{
    Order o;
    // The serial is padded to four digits, so serial 7 ends in 0007. It does not restart with a
    // new date.
    o.id = QStringLiteral("KV%1%2")
               .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")))
               .arg(++m_orderSerial, 4, 10, QLatin1Char('0'));
    o.account = account;
    o.productId = product.idText();
    o.nums = nums;
    o.payType = payType;
    o.sbids = sbids;
    m_orders.push_back(std::move(o));
    return m_orders.back();
}

Order* Shop::order(const QString& id)
{
    for (Order& o : m_orders) {
        if (o.id == id)
            return &o;
    }
    return nullptr;
}

bool Shop::pay(Order& order, Fleet& fleet, const QDateTime& now)
{
    // A paid order is refused, so a repeated payment notice cannot deliver twice.
    if (order.state == OrderState::Paid)
        return false;
    order.state = OrderState::Paid;
    const Product* p = product(order.productId);
    // The order counts as paid even if its product is unknown, but nothing is delivered.
    if (!p)
        return true;
    // Products without lease days swap the listed devices for new ones. Otherwise listed devices
    // mean a renewal, and an empty list means a purchase.
    if (p->days < 1) {
        for (const QString& id : order.sbids)
            order.devices << fleet.replace(id);
    } else if (!order.sbids.isEmpty()) {
        for (const QString& id : order.sbids)
            fleet.extendLease(id, p->leaseDays(), now);
        order.devices = order.sbids;
    } else {
        // With 2 in stock, an order for 5 gives 2 devices and 3 cards. Negative stock counts as
        // none.
        const int fromStock = qMin(order.nums, qMax(stock, 0));
        stock -= fromStock;
        for (int i = 0; i < fromStock; ++i)
            order.devices << fleet.addLeased(order.account, now.addDays(p->leaseDays()));
        order.cards = issueCards(order.account, *p, order.nums - fromStock, now);
    }
    return true;
}

// A filter of 0 takes every state. The pointers lead to the stored cards, so a caller can change
// them in place.
QList<RedeemCard*> Shop::cardsOf(const QString& owner, int stateFilter)
{
    QList<RedeemCard*> out;
    for (RedeemCard& c : m_cards) {
        if (c.owner == owner && (stateFilter == 0 || int(c.state) == stateFilter))
            out << &c;
    }
    return out;
}

RedeemCard* Shop::card(const QString& cardNo)
{
    for (RedeemCard& c : m_cards) {
        // Case is ignored, so "kvc…" finds the same card as "KVC…".
        if (c.cardNo.compare(cardNo, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QStringList Shop::issueCards(const QString& owner, const Product& product, int count, const QDateTime& now)
{
    QStringList numbers;
    for (int i = 0; i < count; ++i) {
        RedeemCard c;
        // Padded to nine digits: serial 1 gives KVC007300001.
        c.cardNo = QStringLiteral("KVC%1").arg(++m_cardSerial + 7300000, 9, 10, QLatin1Char('0'));
        c.owner = owner;
        c.productId = product.idText();
        c.expire = now.addDays(365);
        numbers << c.cardNo;
        m_cards.push_back(std::move(c));
    }
    return numbers;
}

// States are written as their integer values, the same numbers cardsOf() filters by.
QJsonObject Shop::report() const
{
    QJsonArray orders;
    for (const Order& o : m_orders) {
        orders.append(QJsonObject{{"id", o.id},
                                  {"account", o.account},
                                  {"pid", o.productId},
                                  {"nums", o.nums},
                                  {"type", o.payType},
                                  {"sbids", QJsonArray::fromStringList(o.sbids)},
                                  {"state", int(o.state)},
                                  {"devices", QJsonArray::fromStringList(o.devices)},
                                  {"cards", QJsonArray::fromStringList(o.cards)}});
    }
    QJsonArray cards;
    for (const RedeemCard& c : m_cards) {
        cards.append(
            QJsonObject{{"cardNo", c.cardNo}, {"owner", c.owner}, {"pid", c.productId}, {"state", int(c.state)}});
    }
    return QJsonObject{{"stock", stock},
                       {"settleOnStub", settleOnStub},
                       {"productsShape", productsShape},
                       {"orders", orders},
                       {"cards", cards}};
}

}  // namespace kvsim
