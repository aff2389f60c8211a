/*
 * Derives display texts from the profile fields; a blank nickname falls back to the phone number,
 * then to the username.
 */
#include "app/AppController.h"

QString AppController::roleLabel() const
{
    return m_role == QLatin1String("user") ? QStringLiteral("个人") : QStringLiteral("工作台");
}

QString AppController::displayName() const
{
    if (const QString nick = m_nickname.trimmed(); !nick.isEmpty())
        return nick;
    // Only a text of 11 characters is used, masked: 12345678901 shows as 123****8901.
    if (const QString tel = m_mobile.trimmed(); tel.size() == 11)
        return tel.left(3) + QStringLiteral("****") + tel.right(4);
    return m_username;
}

QString AppController::avatarSource() const
{
    return resolveBackendUrl(avatarUrl);
}
