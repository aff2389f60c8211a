/*
 * Carries out the commands that viewers send to the shell. handleCastCommand picks a branch by the
 * "cmd" text; the dialog commands first make the sender's device the selection, while "ctrl" works
 * out its own targets and leaves the selection alone. Unknown commands fall through without
 * effect.
 */
#include "app/AppController.h"

#include "castlink/shell_desk_window.h"

#include <QJsonObject>

namespace {

QString member(const QJsonObject& command, const char* key)
{
    return command.value(QLatin1String(key)).toString();
}

}  // namespace

bool AppController::isStartedCastProcess(qint64 pid) const
{
    // QProcess reports pid 0 until its process runs, so a zero here could otherwise match a viewer
    // that is still starting.
    if (pid <= 0)
        return false;
    for (const QPointer<QProcess>& process : castProcesses)
        if (process && process->state() != QProcess::NotRunning && process->processId() == pid)
            return true;
    return false;
}

// The sender's device alone becomes the selection, and the shell comes forward for its dialog.
void AppController::selectForCastCommand(const QString& id)
{
    // An empty id keeps the user's present selection, and the dialog then works on that.
    if (!id.isEmpty()) {
        clearSelection();
        toggleSelect(id);
    }
    raiseShellWindows();
}

void AppController::handleCastCommand(const QJsonObject& command)
{
    const QString cmd = member(command, "cmd");
    const QString id = member(command, "sbid");
    if (cmd == QLatin1String("pkg_pick")) {
        selectForCastCommand(id);
        if (targetIds(QString(), false).isEmpty()) {
            showToast(QStringLiteral("先勾选设备"));
            return;
        }
        m_pkgShelf = QStringLiteral("public");
        emit pkgPickRequested();
    } else if (cmd == QLatin1String("run_prompt")) {
        selectForCastCommand(id);
        promptRunAppSelected();
    } else if (cmd == QLatin1String("uninstall_prompt")) {
        selectForCastCommand(id);
        promptUninstallAppSelected();
    } else if (cmd == QLatin1String("my_apps")) {
        selectForCastCommand(id);
        m_pkgShelf = QStringLiteral("mine");
        emit pkgPickRequested();
    } else if (cmd == QLatin1String("open_cast")) {
        if (!id.isEmpty())
            openCast(id);
    } else if (cmd == QLatin1String("cast_ready")) {
        broadcastRelayToCastWindows(relayUrl, relayId, m_syncOn);
    } else if (cmd == QLatin1String("ctrl")) {
        const QString action = member(command, "action");
        // Either the command or the shell's own sync state is enough to address the group.
        const bool group = command.value(QLatin1String("sync")).toInt() != 0 || m_syncOn;
        const QString name = action.trimmed().toLower();
        const QString url = member(command, "url");
        // A url takes precedence; text is used when the url is empty.
        const QString arg = url.isEmpty() ? member(command, "text") : url;
        // Text is never pasted on the whole group.
        const bool senderOnly = name == QLatin1String("paste") || name == QLatin1String("scan_qr");
        // A paste without a sender id gets an empty target list instead of falling back to
        // targetIds.
        const QStringList targets =
            senderOnly ? (id.isEmpty() ? QStringList() : QStringList{id}) : targetIds(id, group);
        runCtrl(action, targets, arg, member(command, "bundleid"));
    } else if (cmd == QLatin1String("sync_on") || cmd == QLatin1String("toggle_sync")) {
        // With sync already on, both commands just send the relay details again; turning it off is
        // left to "sync_off".
        if (m_syncOn)
            broadcastRelayToCastWindows(relayUrl, relayId, true);
        else
            toggleSync();
    } else if (cmd == QLatin1String("sync_off")) {
        // Even when sync is already off the viewers are sent an empty relay, so one that still
        // thinks it is on is corrected.
        if (m_syncOn)
            toggleSync();
        else
            broadcastRelayToCastWindows(QString(), QString(), false);
    }
}
