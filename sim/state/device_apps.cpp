/*
 * Tracks which apps each simulated device has and signs the paths of their icons. A device's list
 * is created with the factory apps on first use, and install and uninstall commands then edit it.
 * Icon paths carry an expiry and an HMAC over device, bundle and expiry, which iconSignatureValid
 * recomputes from the values it receives. The key is drawn at random for each DeviceApps object,
 * so a path signed by one instance fails in another.
 */
#include "state/device_apps.h"

#include "state/png_bytes.h"
#include "state/sessions.h"

#include <QColor>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QMessageAuthenticationCode>
#include <QUrl>
#include <QUrlQuery>

namespace kvsim {

namespace {

// The two flags are visible and canUninstall, in that order: the agent is hidden and protected,
// the first two apps are shown but protected.
std::vector<InstalledApp> factoryApps()
{
    return {
        {QStringLiteral("com.apple.Preferences"), QStringLiteral("设置"), true, false},
        {QStringLiteral("com.apple.mobilesafari"), QStringLiteral("Safari"), true, false},
        {QStringLiteral("com.kvsim.agent"), QStringLiteral("云机助手"), false, false},
        {QStringLiteral("com.tencent.xin"), QStringLiteral("微信"), true, true},
        {QStringLiteral("com.ss.iphone.ugc.Aweme"), QStringLiteral("抖音"), true, true},
    };
}

}  // namespace

DeviceApps::DeviceApps()
    : m_key(randomToken(32).toLatin1())
{
}

// An empty id counts as ending in 0 and gives 0; "dev-17" gives 1.
int DeviceApps::jailbreakKind(const QString& sbid)
{
    const QChar last = sbid.isEmpty() ? QChar('0') : sbid.back();
    return last == QLatin1Char('1') || last == QLatin1Char('4') || last == QLatin1Char('7') ? 1 : 0;
}

const std::vector<InstalledApp>& DeviceApps::apps(const QString& sbid)
{
    // try_emplace reports whether the entry is new, so a list edited down to a few apps is not
    // refilled.
    auto [it, fresh] = m_apps.try_emplace(sbid);
    if (fresh)
        it->second = factoryApps();
    return it->second;
}

void DeviceApps::installPackage(const QString& sbid, const QString& keyOrUrl)
{
    // Taking the URL's path drops a query, which would otherwise end up in the app name.
    // "apps/Foo_1.2.ipa" gives the base "Foo_1.2" and the bundle "pkg.foo_1.2".
    const QString path = QUrl(keyOrUrl).path().isEmpty() ? keyOrUrl : QUrl(keyOrUrl).path();
    const QString base = QFileInfo(path).completeBaseName();
    if (base.isEmpty())
        return;
    // Fills the factory list first. Indexing m_apps alone would create an empty entry, which
    // apps() would then take for an existing list and never fill.
    apps(sbid);
    std::vector<InstalledApp>& list = m_apps[sbid];
    const QString bundle = QStringLiteral("pkg.") + base.toLower();
    // Bundles are lower case, so the same package name in another case counts as installed and
    // keeps its first display name.
    for (const InstalledApp& app : list)
        if (app.bundle == bundle)
            return;
    list.push_back({bundle, base, true, true});
}

void DeviceApps::apply(const QString& sbid, const QString& endpoint, const QString& package, const QString& bundle)
{
    if (endpoint == QLatin1String("install_app") || endpoint == QLatin1String("install_plugin")) {
        installPackage(sbid, package);
    } else if (endpoint == QLatin1String("uninstall_app")) {
        // Needed before the indexing for the same reason as in installPackage.
        apps(sbid);
        std::vector<InstalledApp>& list = m_apps[sbid];
        std::erase_if(list, [&bundle](const InstalledApp& app) { return app.bundle == bundle && app.canUninstall; });
    }
}

QByteArray DeviceApps::signature(const QString& sbid, const QString& bundle, const QString& exp) const
{
    // The line breaks keep the fields apart: without them "ab" + "c" and "a" + "bc" would sign
    // alike.
    return QMessageAuthenticationCode::hash((sbid + u'\n' + bundle + u'\n' + exp).toUtf8(), m_key,
                                            QCryptographicHash::Sha256)
        .toHex();
}

QString DeviceApps::signedIconPath(const QString& sbid, const QString& bundle, qint64 nowSecs, int ttlSeconds) const
{
    // The expiry is absolute: at 1000 with a lifetime of 600 the path carries exp=1600.
    const QString exp = QString::number(nowSecs + ttlSeconds);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("sbid"), sbid);
    query.addQueryItem(QStringLiteral("bundle"), bundle);
    query.addQueryItem(QStringLiteral("exp"), exp);
    query.addQueryItem(QStringLiteral("sig"), QString::fromLatin1(signature(sbid, bundle, exp)));
    return QStringLiteral("app-icon?") + query.toString(QUrl::FullyEncoded);
}

bool DeviceApps::iconSignatureValid(const QString& sbid, const QString& bundle, const QString& exp, const QString& sig,
                                    qint64 nowSecs) const
{
    bool ok = false;
    const qint64 until = exp.toLongLong(&ok);
    // The last second still counts, so exp=1600 passes at 1600 and fails at 1601. The signature
    // covers the expiry text as received, not the parsed number.
    return ok && until >= nowSecs && sig.toLatin1() == signature(sbid, bundle, exp);
}

QByteArray DeviceApps::iconPng(const QString& bundle)
{
    QImage image(48, 48, QImage::Format_RGB32);
    // The remainder keeps the hue within 0 to 359, the range fromHsv accepts, and gives a bundle
    // the same colour on each call.
    image.fill(QColor::fromHsv(int(qHash(bundle) % 360), 140, 220));
    return pngBytes(image);
}

}  // namespace kvsim
