/*
 * Takes an order from placing to payment. placeOrder creates it and hands its id and payment
 * payload to settleOrder, which finishes at once if the backend reports it settled and otherwise
 * has showPayQr display the code. From then on payPollTimer runs and pollOrderStatus asks about
 * m_payOrderId, until orderPaid or cancelPayQr ends it through clearPayQr. m_paidOrderIds
 * remembers the orders whose payment a poll has reported.
 */
#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "commerce/order_replies.h"
#include "commerce/pay_qr_image.h"

#include <QNetworkReply>
#include <QTimer>

// An empty sbids means buying new devices, a filled one renewing those listed. The checks run from
// input to demo to account, so a demo session never sends an order.
void AppController::placeOrder(const QString& pid, int nums, const QString& payType, const QString& sbids)
{
    if (pid.trimmed().isEmpty()) {
        showToast(QStringLiteral("请选择套餐"));
        return;
    }
    nums = qMax(nums, 1);
    if (isDemoSession()) {
        const QString what = sbids.trimmed().isEmpty() ? QStringLiteral("购机") : QStringLiteral("续费");
        showToast(QStringLiteral("演示：%1下单成功（%2 台）").arg(what).arg(nums));
        setCommerceHint(QStringLiteral("演示订单 · %1 ×%2 · %3").arg(pid).arg(nums).arg(payType));
        return;
    }
    if (m_role != QLatin1String("user")) {
        showToast(QStringLiteral("请用个人账号办理"));
        return;
    }
    // The purchase right is needed for new devices alone; an account without it can still renew,
    // and is otherwise led to the redeem page.
    if (!m_canBuyDevice && sbids.trimmed().isEmpty()) {
        showToast(QStringLiteral("当前账号请走兑换卡/激活码"));
        navigate(QStringLiteral("redeem"));
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("pid"), pid.trimmed());
    addFormField(form, QStringLiteral("nums"), QString::number(nums));
    // A blank payment type falls back to "alipay".
    addFormField(form, QStringLiteral("type"),
                 payType.trimmed().isEmpty() ? QStringLiteral("alipay") : payType.trimmed());
    addFormField(form, QStringLiteral("m"), QStringLiteral("1"));
    if (!sbids.trimmed().isEmpty())
        addFormField(form, QStringLiteral("sbids"), sbids.trimmed());
    setBusy(true);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("pay"), form, true);
    // Each failure path clears the busy state itself. On success it stays set, because settleOrder
    // sends a second request and clears it when that one is answered.
    onSessionReply(reply, [this, reply, sbids] {
        const ApiResult result = judgeReply(reply, QStringLiteral("下单失败"));
        if (!result.ok) {
            setBusy(false);
            showToast(result.error);
            return;
        }
        // In a successful reply "msg" carries the order number and "data" the payload for the
        // payment code.
        const QString orderId = jsonToString(result.json.value(QStringLiteral("msg")));
        if (orderId.isEmpty()) {
            setBusy(false);
            showToast(QStringLiteral("未返回订单号"));
            return;
        }
        settleOrder(orderId, sbids, jsonToString(result.json.value(QStringLiteral("data"))));
    });
}

// The backend may settle a new order at once; otherwise it is paid through its payment code.
void AppController::settleOrder(const QString& orderId, const QString& sbids, const QString& payload)
{
    QUrlQuery form;
    addFormField(form, QStringLiteral("id"), orderId);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("pay/stub_paid"), form, true);
    onSessionReply(reply, [this, reply, orderId, sbids, payload] {
        setBusy(false);
        // A network error here is not a failed order: the order exists already, so the flow goes
        // on to the payment code as for an unsettled one.
        const bool settled = reply->error() == QNetworkReply::NoError && isOrderSettled(replyObject(reply->readAll()));
        if (settled) {
            showToast(sbids.trimmed().isEmpty() ? QStringLiteral("支付成功") : QStringLiteral("续费成功"));
            setCommerceHint(QStringLiteral("订单 %1 已支付").arg(orderId));
            refreshDevices();
            navigate(QStringLiteral("devices"));
            return;
        }
        // Without a payload there is nothing to scan, so no code opens and no polling starts; the
        // toast gives the order number.
        if (payload.trimmed().isEmpty()) {
            showToast(QStringLiteral("订单 %1 已创建，但没有付款码").arg(orderId));
            return;
        }
        showPayQr(orderId, payload);
    });
}

// The image is made before any field changes, so a payload that yields none leaves a code already
// on display untouched.
void AppController::showPayQr(const QString& orderId, const QString& payload)
{
    const QString image = makePayQrDataUrl(payload);
    if (image.isEmpty()) {
        showToast(QStringLiteral("无法生成付款码，请重试"));
        return;
    }
    // Must be set before the timer starts, as pollOrderStatus closes the code when it finds no
    // order id.
    m_payOrderId = orderId;
    m_payQrImage = image;
    m_payQrHint = payQrHintFor(payload);
    m_payQrOpen = true;
    emit payQrChanged();
    payPollTimer->start();
    showToast(QStringLiteral("订单 %1 已创建，请扫码支付").arg(orderId));
}

void AppController::clearPayQr()
{
    // Stopped ahead of the early return, so that polling ends even when there is no code left to
    // clear.
    payPollTimer->stop();
    if (!m_payQrOpen && m_payQrImage.isEmpty() && m_payOrderId.isEmpty())
        return;
    m_payQrOpen = false;
    m_payQrImage.clear();
    m_payQrHint.clear();
    m_payOrderId.clear();
    emit payQrChanged();
}

// Cancels on this side alone; the backend is not told. A poll already sent may still answer
// "paid", and with no newer code open that answer is accepted.
void AppController::cancelPayQr()
{
    clearPayQr();
    showToast(QStringLiteral("已取消扫码，订单未支付可稍后在网页订单里继续"));
}

// Polls are not held back while one is outstanding: requests have no time-out, so waiting for a reply
// that never comes would end payment detection.
void AppController::pollOrderStatus()
{
    if (m_payOrderId.isEmpty()) {
        clearPayQr();
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("id"), m_payOrderId);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("myorder.request.json"), form, true);
    // The id is captured as it was when asked, because m_payOrderId may be empty or name another
    // order by the time the reply arrives.
    onSessionReply(reply, [this, reply, orderId = m_payOrderId] {
        // Errors and unpaid answers are passed over silently; the timer keeps running and the next
        // poll asks again.
        if (reply->error() != QNetworkReply::NoError
            || !isOrderPaid(replyObject(reply->readAll()).value(QStringLiteral("data"))))
            return;
        // A late "paid" never closes the code of a newer order or is told twice. With nothing newer
        // shown it still counts: the backend's word is true, and hiding it would invite paying twice.
        if ((!m_payOrderId.isEmpty() && m_payOrderId != orderId) || m_paidOrderIds.contains(orderId))
            return;
        orderPaid(orderId);
    });
}

void AppController::orderPaid(const QString& orderId)
{
    // Recorded first, since several polls for one order may be outstanding. If two both answer
    // "paid", the first gets here and the second finds the id in the set and stops.
    m_paidOrderIds.insert(orderId);
    clearPayQr();
    showToast(QStringLiteral("支付成功"));
    setCommerceHint(QStringLiteral("已支付"));
    refreshDevices();
    loadRedeemCards(QStringLiteral("1"));
    navigate(QStringLiteral("devices"));
}
