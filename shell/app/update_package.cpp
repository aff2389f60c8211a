#include "app/AppController.h"

#include "app/reply_rule.h"
#include "core/data_paths.h"
#include "platform/sys/update_runner.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTimer>

namespace {

const QString kPackageName = QStringLiteral("kv-pc-update.zip");

bool digestKnown(const QString& digest)
{
    return !digest.isEmpty() && digest != QString(64, QLatin1Char('0'));
}

}  // namespace

void AppController::setUpdateFailure(const QString& error)
{
    // Clearing the busy flag lets the user try again. The one signal covers busy state, progress
    // and error text alike.
    m_updateBusy = false;
    m_updateError = error;
    emit updateBusyChanged();
}

void AppController::startForcedUpdate()
{
    // A second download would remove the verified package that the quit is about to install.
    if (m_updateBusy || applyUpdateOnQuit)
        return;
    if (m_updateUrl.isEmpty()) {
        m_updateError = QStringLiteral("没有可用的下载地址");
        emit updateBusyChanged();
        return;
    }
    m_updateBusy = true;
    m_updateProgress = 0;
    m_updateError.clear();
    emit updateBusyChanged();
    if (digestKnown(updateSha256)) {
        downloadUpdatePackage();
        return;
    }
    // A forced update from a backend reply carries no digest: the manifest's entry gives it when it
    // names the same package. Nothing else of the entry is taken.
    const QString url = m_updateUrl;
    fetchManifestEntry([this, url](const QJsonObject* entry) {
        if (entry && jsonToString(entry->value(QStringLiteral("url"))) == url && m_updateUrl == url)
            updateSha256 = jsonToString(entry->value(QStringLiteral("sha256"))).trimmed().toLower();
        downloadUpdatePackage();
    });
}

void AppController::downloadUpdatePackage()
{
    ensureDataDirs();
    const QString path = QDir(pendingUpdateDir()).filePath(kPackageName);
    // A package left by an earlier run goes first, so a failed download leaves no old file under
    // this name.
    QFile::remove(path);
    QNetworkReply* reply = getBare(m_updateUrl);
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        // Qt reports a total of -1 when the size is unknown, which becomes a progress of -1; 5 MB
        // of 20 MB gives 0.25.
        m_updateProgress = total > 0 ? double(received) / double(total) : -1.0;
        emit updateBusyChanged();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            setUpdateFailure(QStringLiteral("下载失败：") + reply->errorString());
            return;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            setUpdateFailure(QStringLiteral("无法写入临时包"));
            return;
        }
        const QByteArray body = reply->readAll();
        const bool written = file.write(body) == body.size();
        file.close();
        if (!written) {
            setUpdateFailure(QStringLiteral("无法写入临时包"));
            return;
        }
        verifyUpdatePackage(path);
    });
}

void AppController::verifyUpdatePackage(const QString& path)
{
    if (!digestKnown(updateSha256)) {
        QFile::remove(path);
        setUpdateFailure(QStringLiteral("无法校验下载包"));
        return;
    }
    // The file is read back from disk, so the check covers what was stored and not just what was
    // received.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setUpdateFailure(QStringLiteral("无法校验下载包"));
        return;
    }
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    file.close();
    // toHex gives lower-case digits and updateSha256 was lowered when it was set, so an exact
    // comparison is enough.
    if (digest != updateSha256) {
        QFile::remove(path);
        setUpdateFailure(QStringLiteral("校验失败（sha256 不匹配）"));
        return;
    }
    updatePackagePath = path;
    applyUpdateOnQuit = true;
    m_updateBusy = false;
    m_updateProgress = 1.0;
    m_updateError.clear();
    emit updateBusyChanged();
    showToast(QStringLiteral("下载完成，即将退出并安装…"));
    // The short delay leaves the toast on screen for a moment before the application quits.
    QTimer::singleShot(400, QCoreApplication::instance(), &QCoreApplication::quit);
}

void AppController::applyUpdateOnExit()
{
    if (updatePackagePath.isEmpty() || !QFile::exists(updatePackagePath))
        return;
    kv::sys::UpdateInstall install;
    install.package = updatePackagePath;
    install.workDir = pendingUpdateDir();
    install.installDir = QCoreApplication::applicationDirPath();
    install.program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    install.waitPid = QCoreApplication::applicationPid();
    QString error;
    if (!kv::sys::startUpdateRunner(install, &error))
        qWarning().noquote() << "update not installed:" << error;
}
