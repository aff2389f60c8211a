#pragma once
// The shop of the user backend: the plans on sale, the customers' orders and their redeem cards.
// An order is paid only when the backend decides so (a test through the inspection route, or
// pay/stub_paid while settleOnStub is on); paying it applies it to the fleet at once.

#include "state/fleet.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

namespace kvsim {

struct Product {
    QJsonValue id;  // the service writes some ids as strings, some as numbers
    QString name;
    QString cate;
    int days = 0;  // below 1: a device-switch plan
    int giftDays = 0;
    double price = 0;
    bool olderKeys = false;  // listed with the older keys catalogue, days and price

    QString idText() const;
    int leaseDays() const { return days + giftDays; }
};

enum class OrderState { Unpaid = 1, Paid = 2 };

struct Order {
    QString id;
    QString account;
    QString productId;
    int nums = 1;
    QString payType;
    QStringList sbids;
    OrderState state = OrderState::Unpaid;
    QStringList devices;  // opened, renewed or replacing devices, once paid
    QStringList cards;  // issued in place of devices when stock ran out
};

enum class CardState { Unused = 1, Used = 2, Void = 3 };

struct RedeemCard {
    QString cardNo;
    QString owner;  // account that bought it
    QString productId;
    CardState state = CardState::Unused;
    QDateTime expire;
};

class Shop {
public:
    static constexpr int kMaxNums = 50;

    Shop();

    const std::vector<Product>& products() const { return m_products; }
    const Product* product(const QString& id) const;
    // The backend's price for nums devices: a tenth off from five devices on.
    static double quote(const Product& product, int nums);

    Order& placeOrder(const QString& account, const Product& product, int nums, const QString& payType,
                      const QStringList& sbids);
    Order* order(const QString& id);
    // Marks the order paid and applies it to the fleet; false when it was paid already.
    bool pay(Order& order, Fleet& fleet, const QDateTime& now);

    QList<RedeemCard*> cardsOf(const QString& owner, int stateFilter);
    RedeemCard* card(const QString& cardNo);  // case-insensitive, as customers type them
    QStringList issueCards(const QString& owner, const Product& product, int count, const QDateTime& now);

    int stock = 1000;  // devices left to hand out on purchase
    bool settleOnStub = false;  // pay/stub_paid pays the order
    QString productsShape = QStringLiteral("rows");  // where client/products puts its rows: data, rows or list

    QJsonObject report() const;

private:
    std::vector<Product> m_products;
    std::vector<Order> m_orders;
    std::vector<RedeemCard> m_cards;
    int m_orderSerial = 0;
    int m_cardSerial = 0;
};

}  // namespace kvsim
