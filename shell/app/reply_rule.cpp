/*
 * Turns a reply body into a verdict and a text. replyObject parses it, isApiOk judges the object
 * with the help of envelopeCode, and apiErrorText picks the message. judgeReply runs the whole
 * sequence for handlers that want all of it, while others call the pieces themselves.
 */
#include "app/reply_rule.h"

#include <QJsonDocument>
#include <QNetworkReply>

#include <cmath>
#include <limits>

// Casting a double outside the qint64 range is undefined in C++, so such values are clamped.
// Others lose their fraction: -2.9 gives -2.
qint64 jsonNumberToInt64(double number)
{
    if (std::isnan(number))
        return 0;
    // 2^63 is exactly representable; anything at or above it would overflow the cast.
    constexpr double limit = 9223372036854775808.0;
    if (number >= limit)
        return std::numeric_limits<qint64>::max();
    if (number <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(number);
}

// " 200 " gives 200, while "abc" or a missing code gives 0, which counts as success.
qint64 envelopeCode(const QJsonObject& json)
{
    const QJsonValue code = json.value(QStringLiteral("code"));
    if (code.isDouble())
        return jsonNumberToInt64(code.toDouble());
    if (code.isString()) {
        bool ok = false;
        const qint64 n = code.toString().trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

// One bad sign is enough: {"code": 200, "success": false} fails. A missing flag or code is no bad
// sign, so an empty object passes unless the transfer failed.
bool isApiOk(const QJsonObject& json, QNetworkReply* reply)
{
    if (reply && reply->error() != QNetworkReply::NoError)
        return false;
    const qint64 code = envelopeCode(json);
    if (code == 1200)
        return false;
    if (const QJsonValue success = json.value(QStringLiteral("success")); success.isBool() && !success.toBool())
        return false;
    if (const QJsonValue ok = json.value(QStringLiteral("ok")); ok.isBool() && !ok.toBool())
        return false;
    if (code == 100 || code == 101 || code == 1001)
        return false;
    if (json.contains(QStringLiteral("code")) && code != 0 && code != 200)
        return false;
    return true;
}

// Booleans, null, arrays and objects give an empty text; 12.7 gives "12".
QString jsonToString(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(jsonNumberToInt64(value.toDouble()));
    return {};
}

QString apiErrorText(const QJsonObject& json, const QString& fallback)
{
    QString text = jsonToString(json.value(QStringLiteral("msg")));
    if (text.isEmpty())
        text = jsonToString(json.value(QStringLiteral("error")));
    // "Busy..." becomes "Busy", and a text of dots alone ends in the fallback.
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.isEmpty() ? fallback : text;
}

QJsonObject replyObject(const QByteArray& body, QString* parseError)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (doc.isObject()) {
        if (parseError)
            parseError->clear();
        return doc.object();
    }
    if (parseError)
        *parseError =
            body.trimmed().isEmpty() ? QStringLiteral("服务器返回空响应") : QStringLiteral("服务器响应格式错误");
    return {};
}

ApiResult judgeReply(QNetworkReply* reply, const QString& fallback)
{
    ApiResult result;
    QString parseError;
    // readAll empties the reply, so a handler must not read the body before this call.
    result.json = replyObject(reply->readAll(), &parseError);
    // A body that is not an object is never an empty success.
    result.ok = parseError.isEmpty() && isApiOk(result.json, reply);
    // After a failed transfer the parse complaint is not shown; the text comes from the body's
    // message or the fallback.
    if (!result.ok)
        result.error = reply->error() == QNetworkReply::NoError && !parseError.isEmpty()
            ? parseError
            : apiErrorText(result.json, fallback);
    return result;
}
