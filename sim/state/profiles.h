#pragma once
// Customer profiles: nickname, avatar picture and purchase capability, and the signed avatar address
// that expires after the avatar lifetime (tests shorten it through /__sim/profile).

#include "thumbs/thumb_signer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace kvsim {

struct Profile {
    QString nickname;
    QByteArray avatar;
    QByteArray avatarType;
    int avatarVersion = 1;
    bool canBuyDevice = true;
};

class ProfileBook {
public:
    // The customer's profile, made on first use with the nickname "昵称-<account>" and a generated picture.
    Profile& of(const QString& account);
    // "/backend/user/avatar?u=<account>&v=<version>&exp=<now + lifetime>&sig=<hex>".
    QString signedAvatarPath(const QString& account, qint64 now) const;
    // The picture a signed address opens; nullptr when the signature is wrong or its time has passed.
    const Profile* openAvatar(const QString& account, const QString& version, const QString& exp, const QString& sig,
                              qint64 now) const;

    qint64 avatarLifetime = 3600;  // seconds

private:
    ThumbSigner m_signer;
    QHash<QString, Profile> m_byAccount;
};

}  // namespace kvsim
