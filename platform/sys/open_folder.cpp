#include "platform/sys/sys.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace kv::sys {

bool openFolder(const QString& folder, QString* error)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (error)
            *error = QStringLiteral("xdg-open not found on PATH");
        return false;
    }
    // The URL goes as one argument: no shell sees it.
    if (!QProcess::startDetached(opener, {QUrl::fromLocalFile(folder).toString()})) {
        if (error)
            *error = QStringLiteral("cannot start ") + opener;
        return false;
    }
    return true;
}

}  // namespace kv::sys
