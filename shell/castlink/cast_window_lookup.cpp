/*
 * Finds a device's viewer window by class and title, and reads day or night from the local clock.
 */
#include "castlink/cast_window_lookup.h"

#include "core/ThemeManager.h"

#include <QTime>

kv::desk::Handle findCastWindow(const QString& deviceId)
{
    if (deviceId.isEmpty())
        return 0;
    return kv::desk::findWindow(std::string("KvPcCast"), QStringLiteral("iPhone(%1)").arg(deviceId).toStdString());
}

bool isNightNow()
{
    return ThemeManager::isNightAt(QTime::currentTime());
}
