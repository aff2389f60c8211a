/*
 * Signs and checks thumbnail query strings with an HMAC-SHA256 under a key drawn anew for each
 * ThumbSigner. signedQuery and check both get the tag from signature, so the expiry has to reach
 * check as the very text that was signed, not as a reformatted number.
 */
#include "thumbs/thumb_signer.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace kvsim {

namespace {

// Same length and every byte compared, so the time taken says nothing about where they differ.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

}  // namespace

ThumbSigner::ThumbSigner()
{
    m_key.resize(32);
    QRandomGenerator::system()->generate(m_key.begin(), m_key.end());
}

QByteArray ThumbSigner::signature(const QString& sbid, const QString& sizeItem, const QString& exp) const
{
    const QByteArray message = (sbid + u'\n' + sizeItem + u'\n' + exp).toUtf8();
    return QMessageAuthenticationCode::hash(message, m_key, QCryptographicHash::Sha256).toHex();
}

QString ThumbSigner::signedQuery(const QString& sbid, const QString& sizeItem, qint64 exp) const
{
    const QString expText = QString::number(exp);
    // The arg call with three texts replaces the markers in one pass, so a percent sign inside
    // sizeItem is not taken for a marker.
    return QStringLiteral("%1&exp=%2&sig=%3")
        .arg(sizeItem, expText, QString::fromLatin1(signature(sbid, sizeItem, expText)));
}

ThumbSigner::Verdict ThumbSigner::check(const QString& sbid, const QString& sizeItem, const QString& exp,
                                        const QString& sig, qint64 now) const
{
    if (sig.isEmpty() || !sameBytes(sig.toLatin1(), signature(sbid, sizeItem, exp)))
        return Verdict::Invalid;
    bool ok = false;
    const qint64 expiry = exp.toLongLong(&ok);
    if (!ok)
        return Verdict::Invalid;
    // An expiry equal to now is still Valid; only a smaller one is Expired.
    return expiry < now ? Verdict::Expired : Verdict::Valid;
}

}  // namespace kvsim
