/*
 * Keeps the accounts of the two roles in separate tables keyed by name, so one name may exist once
 * as staff and once as customer. Adding an account fills the role's table and its order list
 * together; lookups by name use the table and listings use the list. Accounts are handed out as
 * pointers into the tables, which stay valid as more are added because the map does not move its
 * elements and the class removes none.
 */
#include "state/accounts.h"

#include <QRegularExpression>

namespace kvsim {

namespace {

// Compares without an early exit so that the reply time does not tell how much of a password matched.
bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    if (x.size() != y.size())
        return false;
    // Collects the differing bits of every byte pair; a single mismatch, such as 'a' ^ 'b' = 3,
    // leaves diff non-zero for good.
    unsigned diff = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        diff |= unsigned(uchar(x[i]) ^ uchar(y[i]));
    return diff == 0;
}

}  // namespace

QString roleName(Role role)
{
    return role == Role::Staff ? QStringLiteral("staff") : QStringLiteral("user");
}

// On failure nothing is stored and error, which must not be null, holds the reason; on success
// error is left untouched.
bool AccountBook::add(Role role, const QString& givenName, const QString& password, QString* error,
                      const QString& mobile)
{
    // Logins trim the account name they are sent, so the stored name is trimmed too.
    const QString name = givenName.trimmed();
    if (name.isEmpty() || password.isEmpty()) {
        *error = QStringLiteral("account needs a name and a password");
        return false;
    }
    Table& t = table(role);
    if (t.count(name)) {
        *error = QStringLiteral("%1 account \"%2\" is given twice").arg(roleName(role), name);
        return false;
    }
    static const QRegularExpression phone(QStringLiteral("^\\d{11}$"));
    // A mobile that was given wins. Without one, a name of exactly 11 digits doubles as the
    // number, so "12345678901" gets itself and "anna" gets none.
    t.emplace(name, Account{name, password, role, !mobile.isEmpty() || !phone.match(name).hasMatch() ? mobile : name});
    (role == Role::Staff ? m_staffOrder : m_customerOrder).append(name);
    return true;
}

// The name must match the stored, trimmed form exactly, since neither this nor find trims it.
const Account* AccountBook::verify(Role role, const QString& name, const QString& password) const
{
    const Account* account = find(role, name);
    return account && sameSecret(password, account->password) ? account : nullptr;
}

const Account* AccountBook::find(Role role, const QString& name) const
{
    const Table& t = table(role);
    const auto it = t.find(name);
    return it == t.end() ? nullptr : &it->second;
}

const Account* AccountBook::findByMobile(Role role, const QString& mobile) const
{
    // Accounts without a number store an empty one, so an empty search would otherwise match one
    // of them.
    if (mobile.isEmpty())
        return nullptr;
    for (const auto& [name, account] : table(role)) {
        if (account.mobile == mobile)
            return &account;
    }
    return nullptr;
}

// Changes the account in place, so pointers handed out earlier see the new password. An unknown
// name or an empty password changes nothing.
bool AccountBook::setPassword(Role role, const QString& name, const QString& password)
{
    Table& t = table(role);
    const auto it = t.find(name);
    if (it == t.end() || password.isEmpty())
        return false;
    it->second.password = password;
    return true;
}

// The tables are unordered, so the order of adding survives only in these lists.
QStringList AccountBook::names(Role role) const
{
    return role == Role::Staff ? m_staffOrder : m_customerOrder;
}

}  // namespace kvsim
