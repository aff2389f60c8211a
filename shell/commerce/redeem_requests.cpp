/*
 * Lists redeem cards, checks codes and redeems them. Text typed by the user goes through
 * redeemCodesOf in each place, so checking and redeeming send the same codes for the same input.
 * redeemCode renews devices when it is given their ids and opens new ones otherwise, then reloads
 * the devices and the cards. m_redeemListSerial ties the card list to the latest request.
 */
#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "commerce/redeem_cards.h"

#include <QNetworkReply>

// Gives callers the same codes that a check or redemption would send: "ab1, AB1;cd2" yields AB1
// and CD2.
QStringList AppController::parseRedeemCards(const QString& raw) const
{
    return redeemCodesOf(raw);
}

void AppController::loadRedeemCards(const QString& stateFilter)
{
    // Only the latest list asked for may fill the cards, so they belong to the filter chosen last.
    ++m_redeemListSerial;
    // Answered without a request: demo cards for a demo session, an empty list for one that is not
    // personal. The serial has already been raised, so a list still under way cannot overwrite
    // this.
    if (isDemoSession() || !isPersonalSession()) {
        m_redeemCards = isDemoSession() ? demoRedeemCards() : QVariantList();
        emit redeemCardsChanged();
        return;
    }
    QUrlQuery form;
    // An empty filter is sent as "0". One page of at most kMaxRedeemCodes rows is requested, and
    // no further page is fetched.
    addFormField(form, QStringLiteral("state"), stateFilter.isEmpty() ? QStringLiteral("0") : stateFilter);
    addFormField(form, QStringLiteral("page"), QStringLiteral("1"));
    addFormField(form, QStringLiteral("page_size"), QString::number(kMaxRedeemCodes));
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("redeemcode.list.json"), form, true);
    onSessionReply(reply, m_redeemListSerial, [this, reply] {
        // Whatever the envelope says, the rows are taken: a failed request leaves an empty list.
        QVariantList cards;
        for (const QJsonValue& element : redeemCardSourceRows(replyObject(reply->readAll())))
            if (element.isObject())
                cards.append(redeemCardRowFromJson(element.toObject()));
        // Replaced in one step, so the previous rows stay in place until the reply has been read.
        m_redeemCards = cards;
        emit redeemCardsChanged();
    });
}

// All codes go out in one request and get one verdict, so a refusal concerns the list as a whole
// and does not single out a code here.
void AppController::checkRedeemCode(const QString& card)
{
    const QStringList codes = redeemCodesOf(card);
    if (codes.isEmpty()) {
        showToast(QStringLiteral("请输入激活码"));
        return;
    }
    // Counted after repeats are dropped: three codes typed with one repeated are reported as 2.
    const qsizetype n = codes.size();
    if (isDemoSession()) {
        setCommerceHint(QStringLiteral("演示：可兑换 · %1 张").arg(n));
        showToast(QStringLiteral("演示：校验通过（%1 张）").arg(n));
        return;
    }
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("请用个人账号校验"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("cards"), codes.join(QLatin1Char(',')));
    setBusy(true);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("redeemcode.check.json"), form, true);
    onSessionReply(reply, [this, reply, n] {
        setBusy(false);
        const ApiResult result = judgeReply(reply, QStringLiteral("校验失败"));
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        const QJsonValue data = result.json.value(QStringLiteral("data"));
        // "data" may be plain or structured. An object or array is shown as compact JSON, so
        // {"days":30} appears in the hint just like that; when no text results, the hint gives the
        // number of codes instead.
        QString text = jsonToString(data);
        if (data.isObject())
            text = QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
        else if (data.isArray())
            text = QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
        setCommerceHint(text.isEmpty() ? QStringLiteral("校验通过，可兑换 · %1 张").arg(n) : text);
        showToast(QStringLiteral("校验通过（%1 张）").arg(n));
    });
}

// Input is checked first, then the demo session, then the account, so a demo run meets the same
// input errors as a real one.
void AppController::redeemCode(const QString& card, const QString& sbids)
{
    const QStringList codes = redeemCodesOf(card);
    if (codes.isEmpty()) {
        showToast(QStringLiteral("请输入激活码"));
        return;
    }
    QStringList ids;
    // Blank pieces are skipped: "12, ,15," gives 12 and 15. Unlike the codes, repeated ids are
    // kept and counted.
    for (const QString& id : sbids.split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty())
            ids << id.trimmed();
    // A single id is enough to make this a renewal, which then needs exactly one code for each id.
    const bool renewal = !ids.isEmpty();
    // The counts are compared before the session is: a mismatch is the user's to fix either way.
    if (renewal && ids.size() != codes.size()) {
        // The codes compared have already lost their repeats, so "A1,a1" for two devices is 1
        // against 2 and is refused before anything is sent.
        showToast(QStringLiteral("兑换卡数量和续费机器数不一致"));
        return;
    }
    if (isDemoSession()) {
        if (renewal) {
            showToast(QStringLiteral("演示：续费成功 · %1 台").arg(ids.size()));
            setCommerceHint(QStringLiteral("演示续费成功"));
        } else {
            showToast(QStringLiteral("演示：开卡成功 · %1 张").arg(codes.size()));
            setCommerceHint(QStringLiteral("演示开卡成功"));
        }
        return;
    }
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("请用个人账号兑换"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("cards"), codes.join(QLatin1Char(',')));
    if (renewal)
        addFormField(form, QStringLiteral("sbids"), ids.join(QLatin1Char(',')));
    setBusy(true);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("redeemcode.used.json"), form, true);
    // Counts codes, yet serves as the device number too, because a renewal has passed the check
    // for equal counts.
    const qsizetype n = codes.size();
    onSessionReply(reply, [this, reply, n, renewal] {
        setBusy(false);
        const ApiResult result = judgeReply(reply, QStringLiteral("兑换失败"));
        // A refusal leaves the device and card lists as they are; just its message is shown.
        if (!result.ok) {
            showToast(result.error);
            return;
        }
        if (renewal) {
            showToast(QStringLiteral("续费成功 · %1 台").arg(n));
            setCommerceHint(QStringLiteral("已续费 %1 台").arg(n));
        } else {
            showToast(QStringLiteral("开卡成功 · %1 台").arg(n));
            setCommerceHint(QStringLiteral("已开卡 %1 台").arg(n));
        }
        // Redeeming changes both lists, so both are fetched again. The card request also
        // supersedes one sent earlier with another filter.
        refreshDevices();
        loadRedeemCards(QStringLiteral("0"));
        // New devices are shown on the device page, while a renewal leaves the user on the current
        // one.
        if (!renewal)
            navigate(QStringLiteral("devices"));
    });
}
