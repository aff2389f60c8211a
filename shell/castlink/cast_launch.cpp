/*
 * Starts, raises and tracks one viewer process per device. openCast raises an existing window or
 * launches a viewer, and watchCastLaunch then polls until the window appears or time runs out.
 * castProcesses holds the current process of each id, startingCasts the ids still waiting for a
 * window, and seenCastWindows those whose window was found; forgetCast clears all three. Late
 * timers and process signals compare their own process with the one recorded in castProcesses, so
 * events of a replaced viewer do not disturb its successor.
 */
#include "app/AppController.h"

#include "castlink/cast_window_lookup.h"
#include "castlink/shell_desk_window.h"
#include "core/data_paths.h"
#include "core/file_name.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <QWindow>

namespace {

QString themeForViewer()
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    QString theme = settings.value(QStringLiteral("theme/followSystem"), false).toBool()
        ? (isNightNow() ? QStringLiteral("dark") : QStringLiteral("light"))
        : settings.value(QStringLiteral("theme/mode"), QStringLiteral("dark")).toString();
    // Whatever else the settings hold becomes dark, so the viewer is given one of two values.
    return theme == QLatin1String("light") ? theme : QStringLiteral("dark");
}

// The window viewers send their commands to: the first visible one titled with the product name,
// else the first visible one.
QWindow* shellWindow()
{
    QWindow* firstVisible = nullptr;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window || !window->isVisible())
            continue;
        if (window->title().startsWith(QLatin1String("Vantorin")))
            return window;
        if (!firstVisible)
            firstVisible = window;
    }
    return firstVisible;
}

}  // namespace

QString AppController::resolveCastExe() const
{
    if (!m_castExe.isEmpty() && QFileInfo(m_castExe).isFile())
        return m_castExe;
    const QString programDir = QCoreApplication::applicationDirPath();
    const QStringList candidates = {
        programDir + QStringLiteral("/kv-pc-cast"),
        QDir(programDir + QStringLiteral("/../../cast/bin/kv-pc-cast")).absolutePath(),
        QDir(programDir + QStringLiteral("/../../../cast/bin/kv-pc-cast")).absolutePath(),
    };
    for (const QString& candidate : candidates) {
        const QString cleaned = QDir::cleanPath(candidate);
        if (QFileInfo(cleaned).isFile())
            return cleaned;
    }
    // This path may not exist; openCast tests it again and reports the missing component.
    return candidates.first();
}

void AppController::forgetCast(const QString& id)
{
    // The records are dropped together, without a signal, so callers must emit
    // openCastCountChanged themselves.
    castProcesses.remove(id);
    startingCasts.remove(id);
    seenCastWindows.remove(id);
    devices.setCastOpen(id, false);
}

void AppController::bumpThumbRev()
{
    ++m_thumbRev;
    emit thumbConfigChanged();
}

void AppController::reapCastProcesses()
{
    // The ids are collected first because forgetCast removes from castProcesses, which would
    // invalidate the running iterator.
    QStringList gone;
    for (auto it = castProcesses.cbegin(); it != castProcesses.cend(); ++it)
        if (!it.value() || it.value()->state() == QProcess::NotRunning)
            gone << it.key();
    for (const QString& id : std::as_const(gone))
        forgetCast(id);
    if (gone.isEmpty())
        return;
    emit openCastCountChanged();
    bumpThumbRev();
}

bool AppController::raiseCastWindow(const QString& id)
{
    const kv::desk::Handle window = findCastWindow(id);
    if (!window || !kv::desk::isWindow(window))
        return false;
    return kv::desk::requestRaise(
        window, kv::desk::RaiseRestore | kv::desk::RaiseShow | kv::desk::RaiseToTop | kv::desk::RaiseForeground);
}

void AppController::openCast(const QString& sbid)
{
    // Dead viewers are cleared first so that they do not count towards kMaxCasts below.
    reapCastProcesses();
    if (token.isEmpty()) {
        setStatusText(QStringLiteral("未登录"));
        return;
    }
    const QString id = sbid.trimmed();
    if (id.isEmpty()) {
        setStatusText(QStringLiteral("无设备"));
        return;
    }
    // This hold applies to the "user" role; other roles go on.
    if (m_role == QLatin1String("user") && privacyHeldIds.contains(id)) {
        showToast(QStringLiteral("运维维护中，请稍候"));
        return;
    }
    if (m_role != QLatin1String("user")) {
        const int row = devices.indexOfId(id);
        if (row >= 0 && !devices.leaseIdleAt(row))
            qInfo().noquote() << "openCast leased" << id << "skip confirm";
    }
    // Looking for the window comes before the startingCasts test, so a repeated click raises a
    // viewer that has just shown its window instead of reporting it as still opening.
    if (raiseCastWindow(id)) {
        seenCastWindows.insert(id);
        startingCasts.remove(id);
        qInfo().noquote() << "openCast raise" << id;
        setStatusText(QStringLiteral("云机已打开，已切到前台"));
        return;
    }
    if (startingCasts.contains(id)) {
        qInfo().noquote() << "openCast debounce / starting" << id;
        setStatusText(QStringLiteral("正在打开云机…"));
        return;
    }
    // A process that gets here is alive but has no window that could be raised, and is no longer
    // counted as starting: its launch timed out or its window is gone. It is replaced, not waited
    // for.
    if (const QPointer<QProcess> stale = castProcesses.value(id); stale && stale->state() != QProcess::NotRunning) {
        qInfo().noquote() << "openCast stale/hung process" << id << "state" << stale->state()
                          << "seen:" << seenCastWindows.contains(id);
        // Disconnecting before the kill keeps castProcessFinished from running for it, which could
        // otherwise end sync when no other viewer is recorded.
        stale->disconnect(this);
        stale->kill();
        stale->deleteLater();
        castProcesses.remove(id);
        seenCastWindows.remove(id);
        devices.setCastOpen(id, false);
        emit openCastCountChanged();
    }
    // The limit is tested after the stale process is removed, so replacing a hung viewer works
    // even with all places taken.
    if (castProcesses.size() >= kMaxCasts) {
        setStatusText(QStringLiteral("同时最多 %1 路投屏").arg(kMaxCasts));
        return;
    }
    const QString program = resolveCastExe();
    if (!QFileInfo(program).isFile()) {
        setStatusText(QStringLiteral("投屏组件缺失，请重新安装"));
        return;
    }
    auto* process = new QProcess(this);
    process->setProgram(program);
    ensureDataDirs();
    // The id is kept as it is everywhere else; only the file name is cleaned.
    const QString logPath = logsDir() + QStringLiteral("/cast-") + safeFileNamePart(id) + QStringLiteral(".log");
    // The slot is the number of viewers already recorded: 0 for the first, 2 when two are open.
    QStringList args = {QStringLiteral("--api"),      m_apiBase,
                        QStringLiteral("--sbid"),     id,
                        QStringLiteral("--role"),     m_role,
                        QStringLiteral("--theme"),    themeForViewer(),
                        QStringLiteral("--slot"),     QString::number(castProcesses.size()),
                        QStringLiteral("--log-file"), logPath};
    if (const kv::desk::Handle shell = shellDeskHandle(shellWindow()))
        args << QStringLiteral("--shell-hwnd") << QString::number(shell);
    args << QStringLiteral("--shell-pid") << QString::number(QCoreApplication::applicationPid());
    // The relay options go in as a pair or not at all.
    if (m_syncOn && !relayUrl.isEmpty() && !relayId.isEmpty())
        args << QStringLiteral("--relay-url") << relayUrl << QStringLiteral("--relay-id") << relayId;
    process->setArguments(args);
    // The token travels only in the environment, never on the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KV_WEB_TOKEN"), token);
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(QFileInfo(program).absolutePath());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A mark left from an earlier window would make every check in watchCastLaunch return at once,
    // and the id would stay in startingCasts.
    seenCastWindows.remove(id);
    startingCasts.insert(id);
    // The handlers hold a QPointer, which turns null once the process object is deleted, so a late
    // call cannot touch freed memory.
    const QPointer<QProcess> guard(process);
    connect(process, &QProcess::errorOccurred, this,
            [this, id, guard](QProcess::ProcessError error) { castProcessError(id, guard, error); });
    connect(process, &QProcess::finished, this,
            [this, id, guard](int exitCode) { castProcessFinished(id, guard, exitCode); });
    process->start();
    castProcesses.insert(id, guard);
    devices.setCastOpen(id, true);
    emit openCastCountChanged();
    setStatusText(QStringLiteral("正在打开云机…"));
    qInfo().noquote() << "openCast start" << id << "exe" << program << "pid-pending";
    watchCastLaunch(id, process);
    // The relay state as it holds then, for a viewer whose window appeared without the relay options.
    for (const int delay : {900, 1600})
        QTimer::singleShot(delay, this, [this] { broadcastRelayToCastWindows(relayUrl, relayId, m_syncOn); });
}

// All the checks are scheduled up front, close together at first and then sparser, up to 12
// seconds. Once the window is seen the remaining ones do nothing.
void AppController::watchCastLaunch(const QString& id, QProcess* process)
{
    const QPointer<QProcess> guard(process);
    for (const int delay : {100, 250, 500, 900, 1600, 3000, 5000, 8000, 12000}) {
        QTimer::singleShot(delay, this, [this, id, guard, last = delay == 12000] {
            // The process may have been deleted or replaced since the timer was set; comparing it
            // with the recorded one keeps an old timer from reporting a timeout for a new launch.
            if (!guard || castProcesses.value(id) != guard || seenCastWindows.contains(id))
                return;
            if (raiseCastWindow(id)) {
                seenCastWindows.insert(id);
                startingCasts.remove(id);
                qInfo().noquote() << "openCast window" << id;
                return;
            }
            if (!last)
                return;
            // The process stays in castProcesses, so a retry finds it without a window and
            // replaces it.
            startingCasts.remove(id);
            qWarning().noquote() << "openCast timeout waiting for window" << id;
            setStatusText(QStringLiteral("打开云机超时，可重试"));
        });
    }
}

void AppController::castProcessError(const QString& id, const QPointer<QProcess>& process, QProcess::ProcessError error)
{
    // QProcess sends no finished signal after FailedToStart, so the clean-up has to happen here. A
    // crash does lead to finished and is left to castProcessFinished.
    if (error != QProcess::FailedToStart || !process || castProcesses.value(id) != process)
        return;
    forgetCast(id);
    emit openCastCountChanged();
    process->deleteLater();
    setStatusText(QStringLiteral("无法打开投屏"));
    qWarning().noquote() << "openCast FailedToStart" << id;
}

void AppController::castProcessFinished(const QString& id, const QPointer<QProcess>& process, int exitCode)
{
    // The records are cleared if this process is still the current one for the id; an outdated one
    // is merely deleted below.
    if (process && castProcesses.value(id) == process) {
        forgetCast(id);
        emit openCastCountChanged();
        setStatusText(QStringLiteral("投屏已关闭"));
        bumpThumbRev();
    }
    if (process)
        process->deleteLater();
    qInfo().noquote() << "openCast finished" << id << "code" << exitCode;
    // No viewer is left to tell.
    if (castProcesses.isEmpty() && m_syncOn)
        endSync();
}

void AppController::openSelectedCasts()
{
    const QStringList ids = devices.selectedIds();
    if (ids.isEmpty()) {
        setStatusText(QStringLiteral("请先勾选设备"));
        return;
    }
    // Other roles are asked once for the whole batch, with the number of selected devices that are
    // listed and not idle; Cancel is the default.
    if (m_role != QLatin1String("user")) {
        int leased = 0;
        for (const QString& id : ids)
            if (const int row = devices.indexOfId(id); row >= 0 && !devices.leaseIdleAt(row))
                ++leased;
        if (leased > 0) {
            const auto answer = QMessageBox::warning(
                nullptr, QStringLiteral("网格开画"),
                QStringLiteral("将暂停 %1 台在租客户的缩略图和视频，直到你关闭对应云机。确认继续？").arg(leased),
                QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
            if (answer != QMessageBox::Yes)
                return;
        }
    }
    // Counts the openCast calls, so a device whose window was merely raised is included.
    int calls = 0;
    for (const QString& id : ids) {
        // The limit is checked before each call, so the rest of the selection is skipped once all
        // places are taken.
        if (castProcesses.size() >= kMaxCasts)
            break;
        openCast(id);
        ++calls;
    }
    setStatusText(QStringLiteral("已开画 %1 台").arg(calls));
}
