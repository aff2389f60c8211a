/*
 * Makes customer profiles on demand and issues and checks signed, expiring avatar addresses.
 * Signing and checking must build the same key and version text, which is why both go through
 * avatarKey() and versionItem().
 */
#include "state/profiles.h"

#include "state/png_bytes.h"

#include <QImage>
#include <QUrl>

namespace kvsim {

namespace {

QString avatarKey(const QString& account)
{
    return QStringLiteral("avatar:") + account;
}

QString versionItem(const QString& version)
{
    return QStringLiteral("v=") + version;
}

QByteArray generatedAvatar()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor(0x3b, 0x82, 0xf6));
    return pngBytes(image);
}

}  // namespace

// Do not keep the reference across a call for a new account: the hash may move its entries when it
// grows.
Profile& ProfileBook::of(const QString& account)
{
    auto found = m_byAccount.find(account);
    if (found == m_byAccount.end())
        found = m_byAccount.insert(account, Profile{QStringLiteral("昵称-") + account, generatedAvatar(), "image/png"});
    return *found;
}

QString ProfileBook::signedAvatarPath(const QString& account, qint64 now) const
{
    const auto found = m_byAccount.constFind(account);
    // An account without a profile is signed as version 1, the version a new profile starts with;
    // signing does not create one.
    const QString version = QString::number(found == m_byAccount.constEnd() ? 1 : found->avatarVersion);
    return QStringLiteral("/backend/user/avatar?u=%1&%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(account)),
             m_signer.signedQuery(avatarKey(account), versionItem(version), now + avatarLifetime));
}

const Profile* ProfileBook::openAvatar(const QString& account, const QString& version, const QString& exp,
                                       const QString& sig, qint64 now) const
{
    // A valid address still gives nullptr until of() has made the profile.
    if (m_signer.check(avatarKey(account), versionItem(version), exp, sig, now) != ThumbSigner::Verdict::Valid)
        return nullptr;
    const auto found = m_byAccount.constFind(account);
    return found == m_byAccount.constEnd() ? nullptr : &*found;
}

}  // namespace kvsim
