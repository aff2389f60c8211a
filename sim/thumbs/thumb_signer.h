#pragma once
// Signed thumbnail URLs as the gateway checks them: an expiry ("exp", seconds since the epoch) and
// "sig", an HMAC-SHA256 of the device, the picture size item and the expiry under a random key that
// lives only in this process. The same signature opens the still and the stream of the device.

#include <QByteArray>
#include <QString>

namespace kvsim {

class ThumbSigner {
public:
    ThumbSigner();  // a fresh random key

    enum class Verdict { Valid, Expired, Invalid };

    // The query that signs the picture: "<sizeItem>&exp=<exp>&sig=<hex>", sizeItem "scale=15" or "w=400".
    QString signedQuery(const QString& sbid, const QString& sizeItem, qint64 exp) const;
    // Invalid for a missing or wrong signature, Expired for a true one whose time has passed.
    Verdict check(const QString& sbid, const QString& sizeItem, const QString& exp, const QString& sig,
                  qint64 now) const;

private:
    QByteArray signature(const QString& sbid, const QString& sizeItem, const QString& exp) const;

    QByteArray m_key;
};

}  // namespace kvsim
