/*
 * Asks the desktop's file manager over D-Bus to select a file, and falls back to openFolder() on
 * its parent folder when that fails.
 */
#include "platform/sys/reveal_file.h"

#include "platform/sys/open_folder.h"
#include "platform/sys/sys_record.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace kv::sys {

namespace {

bool showInFileManager(const QString& path)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the caller for up to 5 seconds; an error reply or a timeout is not a ReplyMessage and
    // so leads to the fallback.
    return bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

bool revealFile(const std::string& path)
{
    if (detail::recordRequest("reveal", path))
        return true;
    // The file manager is another process with its own working directory, so a relative path would
    // mean nothing to it.
    const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    if (showInFileManager(file))
        return true;
    return openFolder(QFileInfo(file).absolutePath().toStdString(), nullptr);
}

}  // namespace kv::sys
