/*
 * Judges a login reply by its success flag, its code and then the token itself, stopping at the
 * first that fails; either output pointer may be null.
 */
#include "app/login_token.h"

#include "app/reply_rule.h"

#include <QJsonValue>

bool parseLoginToken(const QJsonObject& reply, QString* token, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Only an explicit false fails; a missing flag passes.
    if (success.isBool() && !success.toBool()) {
        const QJsonValue msg = reply.value(QStringLiteral("msg"));
        return fail(msg.isString() ? msg.toString() : QStringLiteral("error"));
    }
    const qint64 code = envelopeCode(reply);
    if (code != 0 && code != 200)
        return fail(QStringLiteral("code=%1 %2").arg(code).arg(reply.value(QStringLiteral("msg")).toString()));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Accepts data as "abc" or as {"token": "abc"}, and after that a token beside data.
    QString t = data.isString() ? data.toString() : data.toObject().value(QStringLiteral("token")).toString();
    if (t.isEmpty())
        t = reply.value(QStringLiteral("token")).toString();
    if (t.isEmpty())
        return fail(QStringLiteral("无凭证"));
    if (token)
        *token = t;
    return true;
}
