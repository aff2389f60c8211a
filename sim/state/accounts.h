#pragma once
// Accounts of both roles, given on the command line or in a config file; none is built in.

#include <QString>
#include <QStringList>

#include <unordered_map>

namespace kvsim {

enum class Role { Staff, Customer };

QString roleName(Role role);  // "staff" or "user", as the service names them

struct Account {
    QString name;
    QString password;
    Role role = Role::Customer;
    QString mobile;  // the number codes are texted to: the name when it is 11 digits, or given at registration
};

class AccountBook {
public:
    // False with a reason for an empty name or password or a second account of the same name and role.
    bool add(Role role, const QString& name, const QString& password, QString* error, const QString& mobile = {});

    // The account when name and password match; nullptr otherwise (no hint which one was wrong).
    const Account* verify(Role role, const QString& name, const QString& password) const;
    const Account* find(Role role, const QString& name) const;
    const Account* findByMobile(Role role, const QString& mobile) const;
    bool setPassword(Role role, const QString& name, const QString& password);

    QStringList names(Role role) const;  // in the order they were added
    bool isEmpty() const { return m_staff.empty() && m_customers.empty(); }

private:
    using Table = std::unordered_map<QString, Account>;
    Table& table(Role role) { return role == Role::Staff ? m_staff : m_customers; }
    const Table& table(Role role) const { return role == Role::Staff ? m_staff : m_customers; }

    Table m_staff;
    Table m_customers;
    QStringList m_staffOrder;
    QStringList m_customerOrder;
};

}  // namespace kvsim
