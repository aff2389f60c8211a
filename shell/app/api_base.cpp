/*
 * Keeps the base address and the role that requests depend on. setApiBase stores an address and
 * decides whether it counts as custom; while customApi is set, setRole leaves m_apiBase alone
 * instead of switching to the role's built-in base. resolveBackendUrl joins relative paths onto
 * whatever base is current.
 */
#include "app/AppController.h"

#include "app/backend_bases.h"
#include "app/url_policy.h"

#include <QUrl>

void AppController::setApiBase(const QString& value)
{
    QString t = value.trimmed();
    // resolveBackendUrl appends paths that start with a slash, so a slash kept here would be
    // doubled.
    while (t.endsWith(QLatin1Char('/')))
        t.chop(1);
    if (isRemotePlainHttp(QUrl(t))) {
        qWarning().noquote() << "reject non-loopback http:// api in release:" << t;
        setStatusText(QStringLiteral("正式包仅允许 HTTPS 业务地址"));
        return;
    }
    if (t == m_apiBase)
        return;
    m_apiBase = t;
    // With m_advancedOpen set, even a built-in address counts as custom.
    customApi = m_advancedOpen
        || !(t.isEmpty() || t == builtInAdminBase() || t == builtInUserBase() || t == loopbackAdminBase()
             || t == loopbackUserBase());
    emit apiBaseChanged();
}

QString AppController::staffBase() const
{
    return customApi || m_advancedOpen ? m_apiBase : builtInAdminBase();
}

QString AppController::userBase() const
{
    return customApi || m_advancedOpen ? m_apiBase : builtInUserBase();
}

void AppController::setRole(const QString& role, bool applyBackend)
{
    const QString r = role.trimmed().toLower();
    QString normalised;
    if (r == QLatin1String("user") || r == QLatin1String("client"))
        normalised = QStringLiteral("user");
    else if (r == QLatin1String("staff") || r == QLatin1String("ops") || r == QLatin1String("admin"))
        normalised = QStringLiteral("staff");
    else
        return;
    if (normalised == m_role && !applyBackend)
        return;
    // Logs out while m_role and m_apiBase still hold the old values.
    if (loggedIn())
        logout();
    m_role = normalised;
    if (applyBackend && !customApi) {
        m_apiBase = normalised == QLatin1String("user") ? builtInUserBase() : builtInAdminBase();
        emit apiBaseChanged();
    }
    emit roleChanged();
}

void AppController::setRoleForSmoke(const QString& role)
{
    setRole(role, true);
}

QString AppController::resolveBackendUrl(const QString& path) const
{
    QString p = path.trimmed();
    if (p.isEmpty())
        return {};
    if (p.startsWith(QLatin1String("http://")) || p.startsWith(QLatin1String("https://")))
        return p;
    // Drops the 8 characters of "/backend" and keeps the slash after them: "/backend/a.png"
    // becomes "/a.png".
    if (p.startsWith(QLatin1String("/backend/")))
        p = p.mid(8);
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return m_apiBase + p;
}
