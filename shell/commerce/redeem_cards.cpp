/*
 * Prepares redeem codes typed by the user and converts the backend's card list into display rows.
 * Typed text is split, normalised and capped; reply rows are located first and then read under
 * either spelling of their keys. Received and demo cards go through one row builder, so both have
 * the same keys and state labels.
 */
#include "commerce/redeem_cards.h"

#include "app/reply_rule.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace {

// The service writes card keys capitalised, older replies in lower camel case.
QString cardText(const QJsonObject& row, const QString& upperKey, const QString& lowerKey)
{
    // An empty text, like a null or missing value, falls through to the second key, while a number
    // is accepted.
    const QJsonValue first = row.value(upperKey);
    if ((first.isString() && !first.toString().isEmpty()) || first.isDouble())
        return jsonToString(first);
    return jsonToString(row.value(lowerKey));
}

QString stateLabel(int state)
{
    switch (state) {
    case 1:
        return QStringLiteral("未使用");
    case 2:
        return QStringLiteral("已使用");
    case 3:
        return QStringLiteral("已作废");
    default:
        return QStringLiteral("未知");
    }
}

QVariantMap cardRow(const QString& cardNo, const QString& proName, int state, const QString& expire)
{
    return {{QStringLiteral("cardNo"), cardNo},
            {QStringLiteral("proName"), proName},
            {QStringLiteral("state"), state},
            {QStringLiteral("stateLabel"), stateLabel(state)},
            {QStringLiteral("expire"), expire}};
}

}  // namespace

QStringList redeemCodesOf(const QString& raw)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList codes;
    QSet<QString> seen;
    for (const QString& part : raw.split(separators, Qt::SkipEmptyParts)) {
        // Upper-cased before the duplicate test: "ab1, AB1;cd2" gives AB1 and CD2, in order of
        // first appearance.
        const QString code = part.trimmed().toUpper();
        if (code.isEmpty() || seen.contains(code))
            continue;
        seen.insert(code);
        codes << code;
        // The cap counts distinct codes, so repeats use up no place; whatever follows the last
        // accepted code is dropped without notice.
        if (codes.size() == kMaxRedeemCodes)
            break;
    }
    return codes;
}

QJsonArray redeemCardSourceRows(const QJsonObject& reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isArray())
        return data.toArray();
    // An array under "data" wins even when empty; the top-level "list" is the last resort, and
    // without it the result is empty.
    if (const QJsonValue list = data.toObject().value(QStringLiteral("list")); list.isArray())
        return list.toArray();
    return reply.value(QStringLiteral("list")).toArray();
}

QVariantMap redeemCardRowFromJson(const QJsonObject& row)
{
    // Only numbers count: a "1" sent as text under both keys ends as 0, which is labelled unknown.
    const int state = row.value(QStringLiteral("State")).toInt(row.value(QStringLiteral("state")).toInt(0));
    return cardRow(cardText(row, QStringLiteral("CardNo"), QStringLiteral("cardNo")),
                   cardText(row, QStringLiteral("ProName"), QStringLiteral("proName")), state,
                   cardText(row, QStringLiteral("ExpireTime"), QStringLiteral("expireTime")));
}

QVariantList demoRedeemCards()
{
    return {cardRow(QStringLiteral("DEMO-CARD-001"), QStringLiteral("演示月卡"), 1, QStringLiteral("2099-12-31")),
            cardRow(QStringLiteral("DEMO-CARD-002"), QStringLiteral("演示周卡"), 2, QStringLiteral("2026-01-01"))};
}
