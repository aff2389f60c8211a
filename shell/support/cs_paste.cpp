#include "app/AppController.h"

#include "support/cs_attachment.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace {

// The temporary folder is shared with other users: the file is created new and owner-only, so a name
// planted there beforehand (a link elsewhere, a file of another user) fails the save instead of being
// written through. Empty on failure.
QString savePastedImage(const QImage& image)
{
    const QString path =
        QDir::tempPath() + QStringLiteral("/kv-cs-paste-%1.png").arg(QDateTime::currentMSecsSinceEpoch());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return {};
    if (!image.save(&file, "PNG")) {
        file.remove();
        return {};
    }
    return path;
}

}  // namespace

bool AppController::pasteCsAttachment()
{
    if (m_csBusy || (m_role != QLatin1String("user") && !isDemoSession()))
        return false;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (isCsAttachmentType(path) && QFileInfo(path).isFile()) {
            sendCsFile(path);
            return true;
        }
    }
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (!image.isNull()) {
            const QString path = savePastedImage(image);
            if (path.isEmpty())
                return false;
            sendCsFile(path);
            return true;
        }
    }
    const QString text = mime->text().trimmed();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    const QString path = csLocalPath(text);
    if (!isCsTypedAttachment(path))
        return false;
    sendCsFile(path);
    return true;
}
