#pragma once
// What the simulated devices show: the commands they obeyed change it, and the rendered screen
// (thumbnails, media stream) draws it.

#include <QDateTime>
#include <QHash>
#include <QString>

namespace kvsim {

struct DeviceScreen {
    QString foreground = QStringLiteral("home");  // "home", "tasks", "control_center" or a bundle id
    QString pastedText;
    QString lastCommand;
    int reboots = 0;
    bool orientationLocked = false;
    // After a "reconnect" the device's stream component restarts: no stream starts before this.
    QDateTime streamComponentBackAt;
    QDateTime bootedAt = QDateTime::currentDateTimeUtc();
};

class DeviceScreens {
public:
    // How long a device's stream component is away after the "reconnect" command.
    static constexpr int kStreamComponentRestartMs = 3000;

    const DeviceScreen& of(const QString& id) const;
    // Applies a command endpoint ("home", "reboot", "paste", "run_app" ...) with its text and bundle id.
    void apply(const QString& id, const QString& endpoint, const QString& text, const QString& bundle);

private:
    QHash<QString, DeviceScreen> m_screens;
};

}  // namespace kvsim
