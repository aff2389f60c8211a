#pragma once
// The one rule that decides whether a backend reply succeeded, and the texts taken from it.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class QNetworkReply;

// Judges a reply object; a null reply skips the transport test (for objects already in hand).
bool isApiOk(const QJsonObject& json, QNetworkReply* reply);
QString apiErrorText(const QJsonObject& json, const QString& fallback);
QString jsonToString(const QJsonValue& value);

// The integer part of a JSON number, held within the 64-bit range (NaN gives 0).
qint64 jsonNumberToInt64(double number);

// `code` of an envelope: a number, or a numeric string read by its number; anything else 0.
qint64 envelopeCode(const QJsonObject& json);

// The body of a reply as the reply rule reads it. A body that is not a JSON object gives an empty object
// and, when parseError is given, a text saying so (empty when the body was an object).
QJsonObject replyObject(const QByteArray& body, QString* parseError = nullptr);

// Convenience for handlers: reads the reply's body, judges it and yields the error text on failure.
struct ApiResult {
    bool ok = false;
    QJsonObject json;
    QString error;
};
ApiResult judgeReply(QNetworkReply* reply, const QString& fallback);
