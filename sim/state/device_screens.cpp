/*
 * Holds what each simulated device shows and changes it as commands arrive. apply creates a
 * device's record on its first command; of only reads, and answers a shared default for a device
 * that has had none. References from of point into the hash, so don't keep one across an apply,
 * which may insert and move the entries.
 */
#include "state/device_screens.h"

namespace kvsim {

const DeviceScreen& DeviceScreens::of(const QString& id) const
{
    static const DeviceScreen fresh;
    const auto it = m_screens.constFind(id);
    return it == m_screens.cend() ? fresh : *it;
}

void DeviceScreens::apply(const QString& id, const QString& endpoint, const QString& text, const QString& bundle)
{
    DeviceScreen& screen = m_screens[id];
    // Recorded for any endpoint, including those that match no branch below.
    screen.lastCommand = endpoint;
    if (endpoint == QLatin1String("home")) {
        screen.foreground = QStringLiteral("home");
    } else if (endpoint == QLatin1String("two_home")) {
        screen.foreground = QStringLiteral("tasks");
    } else if (endpoint == QLatin1String("control_center_show")) {
        screen.foreground = QStringLiteral("control_center");
    } else if (endpoint == QLatin1String("control_center_hide")) {
        // Goes to the home screen whatever was in front before; the earlier app is not remembered.
        screen.foreground = QStringLiteral("home");
    } else if (endpoint == QLatin1String("reboot") || endpoint == QLatin1String("init")) {
        // Clears the pasted text, the orientation lock and any pending stream restart, and sets a
        // new boot time. It clears lastCommand as well, which is why that is written again.
        screen = DeviceScreen();
        screen.lastCommand = endpoint;
        screen.reboots = m_screens.value(id).reboots + 1;
    } else if (endpoint == QLatin1String("paste")) {
        screen.pastedText = text;
    } else if (endpoint == QLatin1String("run_app") && !bundle.isEmpty()) {
        screen.foreground = bundle;
    } else if ((endpoint == QLatin1String("kill_app") || endpoint == QLatin1String("uninstall_app"))
               && screen.foreground == bundle) {
        // Only the app in front sends the device home; ending another one leaves the screen alone.
        screen.foreground = QStringLiteral("home");
    } else if (endpoint == QLatin1String("reconnect")) {
        // The deadline counts from this command, so a second "reconnect" one second after the
        // first moves it from 3 to 4 seconds after the first.
        screen.streamComponentBackAt = QDateTime::currentDateTimeUtc().addMSecs(kStreamComponentRestartMs);
    } else if (endpoint == QLatin1String("lock_orientation")) {
        screen.orientationLocked = true;
    } else if (endpoint == QLatin1String("unlock_orientation")) {
        screen.orientationLocked = false;
    }
}

}  // namespace kvsim
