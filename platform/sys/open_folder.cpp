/*
 * Passes a folder to the desktop's opener as a detached process, unless the test record takes the
 * request first.
 */
#include "platform/sys/open_folder.h"

#include "platform/sys/sys_record.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace kv::sys {

bool openFolder(const std::string& folder, std::string* error)
{
    // A recorded request counts as success: error stays untouched and the PATH is not searched.
    if (detail::recordRequest("open", folder))
        return true;
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (error)
            *error = "xdg-open not found on PATH";
        return false;
    }
    if (!QProcess::startDetached(opener, {QUrl::fromLocalFile(QString::fromStdString(folder)).toString()})) {
        if (error)
            *error = "cannot start " + opener.toStdString();
        return false;
    }
    return true;
}

}  // namespace kv::sys
