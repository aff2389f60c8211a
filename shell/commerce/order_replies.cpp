/*
 * Reads the settled and paid verdicts from order replies, accepting several forms of each.
 */
#include "commerce/order_replies.h"

#include "app/reply_rule.h"

bool isOrderSettled(const QJsonObject& reply)
{
    // An "ok" of false does not decide: with "code" 200 the order still counts as settled.
    if (const QJsonValue ok = reply.value(QStringLiteral("ok")); ok.isBool() && ok.toBool())
        return true;
    const int code = reply.value(QStringLiteral("code")).toInt(-1);
    return code == 0 || code == 200;
}

bool isOrderPaid(const QJsonValue& data)
{
    if (data.isBool())
        return data.toBool();
    if (data.toInt() == 2)
        return true;
    // Needed because toInt does not convert text: "2" gives 0 above.
    const QString text = jsonToString(data);
    return text == QLatin1String("true") || text == QLatin1String("2");
}
