#pragma once
// Signed thumbnail URLs as the controller caches them, and the few rules on their text.

#include <QJsonObject>
#include <QString>

// A signed URL and its expiry in seconds since the epoch; an empty url marks a failed signing and
// its expiry the end of the pause before the next attempt.
struct SignedUrlEntry {
    QString url;
    qint64 expiresAt = 0;
};

// The "exp" item of the signed URL's query (the text after the first "?", or the whole text when
// there is none): a decimal count of seconds, 0 when absent or not a number.
qint64 signedUrlExpiry(const QString& url);

// Cache keys: the gateway path of a device at a scale, and the still of a device at a width.
QString gatewayThumbKey(const QString& sbid, const QString& scale);
QString snapshotKey(const QString& sbid, const QString& width);

// The stream of a signed still path: its first segment "phone-snapshot" becomes "stream"; any other
// path is the stream path already.
QString streamPathOf(const QString& signedPath);

// "gatewayBaseUrl" of a stream configuration's data as text, trimmed, every trailing '/' removed.
QString gatewayBaseOf(const QJsonObject& data);
