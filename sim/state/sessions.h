#pragma once
// Session tokens issued by the logins. A token the stand-in did not issue (the demo token included)
// belongs to no session.

#include "state/accounts.h"

#include <QString>
#include <unordered_map>

namespace kvsim {

struct Session {
    QString token;
    QString account;
    Role role = Role::Customer;
};

class SessionStore {
public:
    QString open(const Account& account);  // a fresh random token
    const Session* find(const QString& token) const;  // nullptr for an empty or unknown token

private:
    std::unordered_map<QString, Session> m_byToken;  // node-based: pointers stay valid
};

QString randomToken(int bytes);  // hexadecimal text of that many random bytes from the system source

}  // namespace kvsim
