/*
 * Sets the viewer's program path and transport, signalling real changes only.
 */
#include "app/AppController.h"

void AppController::setCastExe(const QString& path)
{
    if (path == m_castExe)
        return;
    // Used from the next launch; running viewers stay.
    m_castExe = path;
    emit castExeChanged();
}

// The viewer speaks one transport only.
void AppController::setCastMode(const QString&)
{
    if (m_castMode == QLatin1String("ws"))
        return;
    m_castMode = QStringLiteral("ws");
    emit castModeChanged();
}
