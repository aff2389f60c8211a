/*
 * Issues random session tokens at login and finds the session of a token later.
 */
#include "state/sessions.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace kvsim {

QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator* rng = QRandomGenerator::system();
    // The bytes start uninitialised, so each must be set; bounded(256) gives 0 to 255.
    for (char& c : raw)
        c = char(rng->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

QString SessionStore::open(const Account& account)
{
    // 24 bytes become 48 hexadecimal characters.
    const QString token = randomToken(24);
    m_byToken.emplace(token, Session{token, account.name, account.role});
    return token;
}

const Session* SessionStore::find(const QString& token) const
{
    const auto it = m_byToken.find(token);
    return it == m_byToken.end() ? nullptr : &it->second;
}

}  // namespace kvsim
