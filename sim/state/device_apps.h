#pragma once
// The apps installed on each simulated device and its jailbreak kind. Every device starts with the
// same few apps (system apps that cannot be removed, a hidden agent); install and uninstall commands
// change the list. Icons are served under signed paths that only this process can sign.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QString>

#include <unordered_map>
#include <vector>

namespace kvsim {

struct InstalledApp {
    QString bundle;
    QString name;
    bool visible = true;
    bool canUninstall = true;
};

class DeviceApps {
public:
    DeviceApps();

    // 0 rootful, 1 roothide: devices whose id ends in 1, 4 or 7 are roothide.
    static int jailbreakKind(const QString& sbid);

    const std::vector<InstalledApp>& apps(const QString& sbid);
    // A device command: install_app / install_plugin add the package (an object key or URL),
    // uninstall_app removes bundle unless it is protected.
    void apply(const QString& sbid, const QString& endpoint, const QString& package, const QString& bundle);
    void installPackage(const QString& sbid, const QString& keyOrUrl);

    // "app-icon?sbid=..&bundle=..&exp=..&sig=..": a path under the API base, valid for ttlSeconds.
    QString signedIconPath(const QString& sbid, const QString& bundle, qint64 nowSecs, int ttlSeconds = 600) const;
    bool iconSignatureValid(const QString& sbid, const QString& bundle, const QString& exp, const QString& sig,
                            qint64 nowSecs) const;
    static QByteArray iconPng(const QString& bundle);

private:
    QByteArray signature(const QString& sbid, const QString& bundle, const QString& exp) const;

    std::unordered_map<QString, std::vector<InstalledApp>> m_apps;
    QByteArray m_key;
};

}  // namespace kvsim
