/*
 * Decides whether the client must or may update. checkForUpdate compares the built-in version with
 * a manifest entry and either enters the forced state or records an optional offer, while a
 * backend reply with code 1200 enters the forced state without asking the manifest. Both ways fill
 * the same set of update fields, from which the download later takes its URL and digest. A refused
 * URL, a failed request or a manifest with no matching entry all reach the caller as a null entry,
 * and checkForUpdate then leaves the state as it is.
 */
#include "app/AppController.h"

#include "app/reply_rule.h"
#include "app/url_policy.h"
#include "app/version_rule.h"
#include "core/data_paths.h"

#include <QNetworkReply>
#include <QSettings>

namespace {

const QString kClientVersion = QStringLiteral(KV_CLIENT_VERSION);

// settings, then the environment, then the build's own; blanks fall through.
QString manifestUrl()
{
    const QString fromSettings = QSettings(settingsFilePath(), QSettings::IniFormat)
                                     .value(QStringLiteral("update/manifestUrl"))
                                     .toString()
                                     .trimmed();
    if (!fromSettings.isEmpty())
        return fromSettings;
    const QString fromEnvironment = QString::fromLocal8Bit(qgetenv("KV_PC_MANIFEST_URL")).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(KV_MANIFEST_URL).trimmed();
}

bool sameText(const QJsonObject& entry, const char* key, const char* wanted)
{
    return jsonToString(entry.value(QLatin1String(key))).compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

QString field(const QJsonObject& object, const char* key)
{
    return jsonToString(object.value(QLatin1String(key)));
}

}  // namespace

// A refused URL calls chosen before this method returns; otherwise it runs later, from the
// finished handler. The entry it gets is a local of that handler, so the callback must copy what
// it needs and not keep the pointer.
void AppController::fetchManifestEntry(std::function<void(const QJsonObject* entry)> chosen)
{
    const QString url = manifestUrl();
    // The manifest's digest vouches for the code that is run: it comes over https or from this machine.
    if (!isHttpsOrLoopbackHttp(QUrl(url))) {
        qWarning().noquote() << "T122 manifest URL refused (https, or http to this machine only):" << url;
        chosen(nullptr);
        return;
    }
    QNetworkReply* reply = getBare(url);
    connect(reply, &QNetworkReply::finished, this, [reply, chosen] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qWarning() << "T122 manifest fetch failed" << reply->errorString();
            chosen(nullptr);
            return;
        }
        const QJsonArray entries = replyObject(reply->readAll()).value(QStringLiteral("entries")).toArray();
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            // All three fields must match, ignoring case, and the first such entry wins; later
            // duplicates are not looked at.
            if (sameText(entry, "channel", "pc-win") && sameText(entry, "track", "website")
                && sameText(entry, "oem", "official")) {
                chosen(&entry);
                return;
            }
        }
        chosen(nullptr);
    });
}

void AppController::checkForUpdate()
{
    fetchManifestEntry([this](const QJsonObject* entry) {
        if (!entry)
            return;
        const QString minVersion = field(*entry, "min_version");
        const QString version = field(*entry, "version");
        // The minimum is tested first because it overrides the offer. Client 0.1.7 with minimum
        // 0.2.0 is forced; with minimum 0.1.0 and version 0.1.8 it gets the optional offer. An
        // empty min_version parses as 0.0.0 and forces nothing.
        if (isNewerVersion(kClientVersion, minVersion)) {
            enterForcedUpdate(minVersion, version, field(*entry, "url"), field(*entry, "notes"),
                              field(*entry, "sha256"));
            return;
        }
        if (!isNewerVersion(kClientVersion, version))
            return;
        m_updateMinVersion = minVersion;
        m_updateLatestVersion = version;
        m_updateUrl = field(*entry, "url");
        m_updateNotes = field(*entry, "notes");
        updateSha256 = field(*entry, "sha256").trimmed().toLower();
        m_updateAvailable = true;
        emit forceUpdateChanged();
        emit updateAvailableChanged();
    });
}

void AppController::handleForceUpdateReply(const QJsonObject& reply)
{
    if (envelopeCode(reply) != 1200)
        return;
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // The digest is left empty, which sends startForcedUpdate to the manifest for one before it
    // downloads.
    enterForcedUpdate(field(data, "min_version"), field(data, "version"), field(data, "url"), field(data, "notes"),
                      QString());
}

void AppController::enterForcedUpdate(const QString& minVersion, const QString& latestVersion, const QString& url,
                                      const QString& notes, const QString& digest)
{
    m_updateMinVersion = minVersion;
    m_updateLatestVersion = latestVersion;
    m_updateUrl = url;
    m_updateNotes = notes;
    updateSha256 = digest.trimmed().toLower();
    // A forced update replaces an optional offer that is still showing.
    if (m_updateAvailable) {
        m_updateAvailable = false;
        emit updateAvailableChanged();
    }
    // Already forced: the renewed fields are announced, but the logout below is not repeated.
    if (m_forceUpdate) {
        emit forceUpdateChanged();
        return;
    }
    m_forceUpdate = true;
    // Without a token openCast refuses to start viewers, so the forced state also logs the client
    // out.
    token.clear();
    emit forceUpdateChanged();
    emit loggedInChanged();
}

void AppController::dismissUpdateDialog()
{
    if (!m_updateAvailable)
        return;
    m_updateAvailable = false;
    emit updateAvailableChanged();
}
