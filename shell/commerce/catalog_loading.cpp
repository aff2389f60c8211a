/*
 * Loads the shelf of packages and keeps the price quote for the chosen one. loadCatalog fills
 * m_catalog with demo rows or, for a personal session, with the backend's rows through
 * parseCatalog. refreshQuote asks the backend for a price and falls back on quoteFromCatalog,
 * which works from the rows already loaded. m_quoteSerial marks the latest choice, so that an
 * older quote reply cannot replace it.
 */
#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "commerce/catalog_rows.h"

#include <QNetworkReply>

// A demo session fails this even with a token and the right role, so callers that have demo data
// to show test isDemoSession() separately.
bool AppController::isPersonalSession() const
{
    return !isDemoSession() && !token.isEmpty() && m_role == QLatin1String("user");
}

void AppController::setCommerceHint(const QString& text)
{
    if (text == m_commerceHint)
        return;
    m_commerceHint = text;
    emit commerceHintChanged();
}

void AppController::loadDemoCatalog()
{
    m_catalog = demoCatalogRows();
    emit catalogChanged();
}

void AppController::loadCatalog()
{
    if (isDemoSession()) {
        loadDemoCatalog();
        setCommerceHint(QStringLiteral("演示套餐（--demo）"));
        return;
    }
    if (!isPersonalSession()) {
        m_catalog.clear();
        emit catalogChanged();
        // Raised so that a quote still under way counts as outdated; its reply could otherwise
        // bring back a price after clearQuote.
        ++m_quoteSerial;
        clearQuote();
        setCommerceHint(QStringLiteral("请用个人账号登录后办理（60002）"));
        return;
    }
    setBusy(true);
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("client/products"), QUrlQuery(), true);
    onSessionReply(reply, [this, reply] {
        setBusy(false);
        if (reply->error() != QNetworkReply::NoError) {
            // Old rows are not kept after a failed request, so no package from an earlier load can
            // be chosen.
            m_catalog.clear();
            emit catalogChanged();
            setCommerceHint(QStringLiteral("货架拉取失败"));
            showToast(QStringLiteral("货架拉取失败"));
            return;
        }
        parseCatalog(judgeReply(reply, QString()));
    });
}

// Replaces the whole shelf. catalogChanged is emitted once on either path, after the rows are
// final. The backend's own "msg" is preferred as the hint for a refusal.
void AppController::parseCatalog(const ApiResult& reply)
{
    const QJsonObject& root = reply.json;
    m_catalog.clear();
    // A body that is no JSON object is refused with the rest: taken as an empty envelope it would pass
    // for an empty shelf.
    if (!reply.ok) {
        emit catalogChanged();
        const QString msg = jsonToString(root.value(QStringLiteral("msg")));
        setCommerceHint(msg.isEmpty() ? QStringLiteral("货架不可用") : msg);
        return;
    }
    for (const QJsonValue& element : catalogSourceRows(root)) {
        const QVariantMap row = catalogRowFromJson(element.toObject());
        // Rows without an id cannot be ordered or quoted. Of three rows with one lacking its id,
        // two are kept and the hint says 2.
        if (!row.value(QStringLiteral("proId")).toString().isEmpty())
            m_catalog.append(row);
    }
    emit catalogChanged();
    setCommerceHint(m_catalog.isEmpty() ? QStringLiteral("货架为空")
                                        : QStringLiteral("已加载 %1 个套餐").arg(m_catalog.size()));
}

void AppController::setQuote(double amount, double unit)
{
    m_quoteAmount = amount;
    m_quoteUnit = unit;
    emit quoteChanged();
}

// Emits nothing when both figures are already 0.
void AppController::clearQuote()
{
    if (m_quoteAmount != 0 || m_quoteUnit != 0)
        setQuote(0, 0);
}

// The local price is count times row price: 3 at 30 gives an amount of 90 and a unit of 30. A
// count below 1 is taken as 1, and a pid not on the shelf clears the quote.
void AppController::quoteFromCatalog(const QString& pid, int nums)
{
    for (const QVariant& entry : std::as_const(m_catalog)) {
        const QVariantMap row = entry.toMap();
        if (row.value(QStringLiteral("proId")).toString() == pid) {
            const double price = row.value(QStringLiteral("price")).toDouble();
            setQuote(qMax(nums, 1) * price, price);
            return;
        }
    }
    clearQuote();
}

void AppController::refreshQuote(const QString& pid, int nums)
{
    // Each choice supersedes the ones before it, whether it is asked of the backend or computed here.
    ++m_quoteSerial;
    // Without a package or a personal session there is nothing to ask the backend, so the quote
    // comes from the shelf at once.
    if (pid.trimmed().isEmpty() || !isPersonalSession()) {
        quoteFromCatalog(pid, nums);
        return;
    }
    QUrlQuery form;
    addFormField(form, QStringLiteral("pid"), pid.trimmed());
    addFormField(form, QStringLiteral("nums"), QString::number(qMax(nums, 1)));
    QNetworkReply* reply = postForm(userBase(), QStringLiteral("client/product_quote"), form, true);
    onSessionReply(reply, m_quoteSerial, [this, reply, pid, nums] {
        const ApiResult result = judgeReply(reply, QString());
        // A failed or refused quote is not reported; the shelf price stands in for it.
        if (!result.ok) {
            quoteFromCatalog(pid, nums);
            return;
        }
        const QJsonObject data = result.json.value(QStringLiteral("data")).toObject();
        const double amount = data.value(QStringLiteral("amount")).toDouble(0);
        double unit = data.value(QStringLiteral("unitPrice")).toDouble(0);
        // A missing unit price is derived from the total: 90 for 3 gives 30. The same lower bound
        // of 1 as in the request keeps the divisor from being 0.
        if (unit <= 0)
            unit = amount / qMax(nums, 1);
        setQuote(amount, unit);
    });
}
