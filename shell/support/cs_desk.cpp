#include "app/AppController.h"

#include "app/form_fields.h"
#include "app/reply_rule.h"
#include "support/cs_attachment.h"

#include <QNetworkReply>
#include <QTimer>

namespace {

bool isCustomer(const QString& role)
{
    return role == QLatin1String("user");
}

QVariantMap csRecord(qint64 id, const QString& fromRole, const QString& fromName, const QString& kind,
                     const QString& body, const QString& fileName, bool hasFile, const QString& createdAt)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("fromRole"), fromRole},
            {QStringLiteral("fromName"), fromName},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("body"), body},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("hasFile"), hasFile},
            {QStringLiteral("createdAt"), createdAt}};
}

}  // namespace

void AppController::setCsLink(const QString& link)
{
    // Successful polls set "live" again and again; the signal goes out on a change alone.
    if (link == m_csLink)
        return;
    m_csLink = link;
    emit csLinkChanged();
}

void AppController::openCsDesk()
{
    if (token.isEmpty()) {
        showToast(QStringLiteral("请先登录"));
        return;
    }
    if (!m_csOpen) {
        m_csOpen = true;
        emit csOpenChanged();
    }
    setCsLink(QStringLiteral("idle"));
    if (isDemoSession()) {
        // Reopening the window must not add the greeting a second time.
        if (m_csMessages.isEmpty()) {
            m_csMessages.append(csRecord(1, QStringLiteral("agent"), QStringLiteral("值班"), QStringLiteral("text"),
                                         QStringLiteral("您好，这里是演示客服窗。正式环境走本租户值班。"), QString(),
                                         false, QString()));
            csLastId = 1;
            emit csMessagesChanged();
        }
        setCsLink(QStringLiteral("live"));
        return;
    }
    // Staff still get the window and the timer, but pollCs returns early for them.
    if (!isCustomer(m_role))
        showToast(QStringLiteral("客服窗面向租机用户；员工请用合作商「找总部」"));
    // Polls at once without waiting for the timer. A list that already has messages is kept, and
    // polling resumes from the last position.
    pollCs(m_csMessages.isEmpty());
    csPollTimer->start();
}

void AppController::closeCsDesk()
{
    // Stopped even when the window already counts as closed.
    csPollTimer->stop();
    if (!m_csOpen)
        return;
    m_csOpen = false;
    emit csOpenChanged();
    setCsLink(QStringLiteral("idle"));
}

void AppController::pollCs(bool reset)
{
    if (isDemoSession() || token.isEmpty() || !isCustomer(m_role) || csPollInFlight)
        return;
    if (reset) {
        m_csMessages.clear();
        csLastId = 0;
        m_csPollAfter = 0;
        emit csMessagesChanged();
    }
    csPollInFlight = true;
    QUrlQuery query;
    addFormField(query, QStringLiteral("after_id"), QString::number(m_csPollAfter));
    QNetworkReply* reply = postForm(m_apiBase, QStringLiteral("cs/poll"), query, true);
    // A poll of a session that has ended changes nothing (logout cleared csPollInFlight).
    onSessionReply(reply, [this, reply] {
        csPollInFlight = false;
        const ApiResult result = judgeReply(reply, QString());
        if (!result.ok) {
            setCsLink(QStringLiteral("drop"));
            return;
        }
        setCsLink(QStringLiteral("live"));
        // Within one reply a message behind a newer one is dropped; the cursor is the newest polled.
        const QJsonArray messages =
            result.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("messages")).toArray();
        for (const QJsonValue& value : messages) {
            const qint64 id = csMessageId(value.toObject().value(QStringLiteral("id")));
            if (id <= m_csPollAfter)
                continue;
            m_csPollAfter = id;
            appendCsMessage(value.toObject());
        }
    });
}

// Keeps the list in id order and each id once: a send's reply shows the customer's message before the
// poll that brings it, and that poll may also bring older desk messages.
void AppController::appendCsMessage(const QJsonObject& obj)
{
    const qint64 id = csMessageId(obj.value(QStringLiteral("id")));
    if (id <= 0)
        return;
    // Searches from the end, where new messages usually belong. With ids 5 and 9 listed, 7 is
    // inserted between them and a second 9 is dropped.
    qsizetype at = m_csMessages.size();
    for (; at > 0; --at) {
        const qint64 before = m_csMessages.at(at - 1).toMap().value(QStringLiteral("id")).toLongLong();
        if (before == id)
            return;
        if (before < id)
            break;
    }
    // A field that is absent or not a string becomes empty text.
    const auto text = [&obj](const char* key) { return obj.value(QLatin1String(key)).toString(); };
    m_csMessages.insert(at,
                        csRecord(id, text("fromRole"), text("fromName"), text("kind"), text("body"), text("fileName"),
                                 obj.value(QStringLiteral("hasFile")).toBool(false), text("createdAt")));
    // An older message inserted further up must not lower the highest id.
    csLastId = std::max(csLastId, id);
    emit csMessagesChanged();
}

// Shows the user's own message under a local id one above the highest listed, so appending keeps
// the id order. m_csPollAfter is left alone, because no poll delivered this message.
void AppController::appendCsEcho(const QString& kind, const QString& body, const QString& fileName, bool hasFile)
{
    ++csLastId;
    m_csMessages.append(
        csRecord(csLastId, QStringLiteral("user"), m_username, kind, body, fileName, hasFile, QString()));
    emit csMessagesChanged();
}
