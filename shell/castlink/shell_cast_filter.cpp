/*
 * Recognises the viewers' copy-data commands and hands them to the controller. The process-wide
 * pointer to the installed filter does not own it, so the filter has to be removed before it is
 * destroyed.
 */
#include "castlink/shell_cast_filter.h"

#include "app/AppController.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

namespace {

ShellCastFilter* installedFilter = nullptr;

}  // namespace

ShellCastFilter::ShellCastFilter(AppController* app)
    : m_app(app)
{
}

bool ShellCastFilter::filterCopyData(const kv::desk::CopyData& data) const
{
    if (data.tag != kCastCopyDataTag || data.bytes.size() <= 1)
        return false;
    // The desktop has verified that the sending window belongs to the sending process.
    if (data.from == 0 || !m_app->isStartedCastProcess(data.sender.pid))
        return false;
    // Bytes that are not a JSON object parse to an empty one, which the test for "cmd" then turns
    // down.
    const QJsonObject command =
        QJsonDocument::fromJson(QByteArray(data.bytes.data(), qsizetype(data.bytes.size()))).object();
    if (command.value(QLatin1String("cmd")).toString().isEmpty())
        return false;
    AppController* app = m_app;
    // The queued call holds its own copy of the command, and Qt discards it if the controller is
    // destroyed first.
    QMetaObject::invokeMethod(
        app, [app, command] { app->handleCastCommand(command); }, Qt::QueuedConnection);
    return true;
}

ShellCastFilter* ShellCastFilter::installed()
{
    return installedFilter;
}

void ShellCastFilter::install(ShellCastFilter* filter)
{
    installedFilter = filter;
}

void ShellCastFilter::remove(ShellCastFilter* filter)
{
    if (installedFilter == filter)
        installedFilter = nullptr;
}
