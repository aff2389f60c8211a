#include "app/AppController.h"

// A loopback address of the local commerce page for the role; nothing in the shell opens it.
QString AppController::commerceUrl() const
{
    return m_role == QLatin1String("user") ? QStringLiteral("http://127.0.0.1:60014/buy")
                                           : QStringLiteral("http://127.0.0.1:60012/");
}
