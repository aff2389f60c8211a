/*
 * Brings up kv-sim, a shell window and a signed-in AppController, then drives the viewer processes
 * which that controller starts. The viewers are found among the controller's child processes by
 * their --sbid argument, so no list of them is kept here. Commands go to their standard input, and
 * the effects are read from their log files and from what kv-sim recorded. start() has to run
 * first, since it creates the controller. A mark taken before an action limits the later queries
 * to what followed it.
 */
#include "cast_group.h"

#include "castlink/cast_window_lookup.h"
#include "castlink/shell_desk_window.h"
#include "core/data_paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTest>

namespace kvtest {

CastGroup::CastGroup(bool fixedPorts)
    : m_sim({.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 16, .fixedPorts = fixedPorts})
{
}

bool CastGroup::start()
{
    kv::desk::attachEventLoop();
    if (!m_sim.start()) {
        m_error = m_sim.errorString();
        return false;
    }
    m_shellWindow.setTitle(QStringLiteral("Vantorin"));
    m_shellWindow.resize(400, 300);
    m_shellWindow.show();
    // A zero handle is reported only at the end of start(), after the sign-in.
    m_shellHandle = shellDeskHandle(&m_shellWindow);
    m_app = std::make_unique<AppController>();
    m_app->setAdvancedOpen(true);
    m_app->setApiBase(m_sim.adminBase());
    m_app->setCastExe(QCoreApplication::applicationDirPath() + QStringLiteral("/kv-pc-cast-closable"));
    m_app->setUsername(QStringLiteral("ops"));
    m_app->login(QStringLiteral("staff-pw"));
    // login() returns before the outcome is known; the device count in the status text shows that
    // the list has arrived.
    if (!QTest::qWaitFor([this] { return m_app->statusText().contains(QStringLiteral("台设备")); }, 15000)) {
        m_error = QStringLiteral("no device list: ") + m_app->statusText();
        return false;
    }
    if (!m_shellHandle) {
        m_error = QStringLiteral("the shell window is not on the desktop");
        return false;
    }
    return true;
}

QString CastGroup::device(int row) const
{
    return m_app->deviceModel()->idAt(row);
}

bool CastGroup::open(const QStringList& ids)
{
    // All viewers are started before the first wait, so they come up side by side; each then has
    // up to 20 seconds.
    for (const QString& id : ids)
        m_app->openCast(id);
    // The shell raises each new window once it has found it, and no more after that: a raise
    // later would close a menu a test has opened.
    const auto raised = [](kv::desk::Handle window) {
        // The whole raise log is searched, so a raise that came before this wait began still
        // counts.
        for (const kv::desk::RaiseRecord& record : kv::desk::raiseLog())
            if (record.window == window)
                return true;
        return false;
    };
    for (const QString& id : ids)
        if (!QTest::qWaitFor(
                [&] {
                    const kv::desk::Handle window = findCastWindow(id);
                    return window != 0 && raised(window) && logCount(id, "ctl sent websocket/connect") > 0;
                },
                20000))
            return false;
    return true;
}

bool CastGroup::closeAll()
{
    for (QProcess* process : m_app->findChildren<QProcess*>())
        if (process->state() != QProcess::NotRunning)
            process->kill();
    // The controller learns of the ended processes through the event loop, which qWaitFor keeps
    // running.
    return QTest::qWaitFor([this] { return m_app->openCastCount() == 0; }, 15000);
}

QProcess* CastGroup::viewer(const QString& id)
{
    for (QProcess* process : m_app->findChildren<QProcess*>()) {
        const QStringList args = process->arguments();
        const qsizetype at = args.indexOf(QStringLiteral("--sbid"));
        // Ended processes can still be children of the controller, so one with the same id is
        // passed over unless it is running.
        if (process->state() != QProcess::NotRunning && at >= 0 && args.value(at + 1) == id)
            return process;
    }
    return nullptr;
}

void CastGroup::say(const QString& id, const QString& line)
{
    // Without a running viewer for the id the line is silently dropped.
    if (QProcess* process = viewer(id)) {
        process->write(line.toUtf8() + '\n');
        process->waitForBytesWritten();
    }
}

QByteArray CastGroup::log(const QString& id) const
{
    QFile file(logsDir() + QStringLiteral("/cast-") + id + QStringLiteral(".log"));
    // A log that does not exist yet reads as empty, so waitLog simply goes on polling.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int CastGroup::logCount(const QString& id, const QByteArray& text) const
{
    // Counts from the start of the log. To wait for a new entry, take the count first and wait for
    // one more.
    return int(log(id).count(text));
}

bool CastGroup::waitLog(const QString& id, const QByteArray& text, int count, int timeoutMs) const
{
    return QTest::qWaitFor([&] { return logCount(id, text) >= count; }, timeoutMs);
}

qint64 CastGroup::touchMark()
{
    const QJsonArray all = m_sim.inspect(QStringLiteral("touches"));
    // With nothing recorded yet the mark is 0.
    return all.isEmpty() ? 0 : all.last().toObject().value(QStringLiteral("seq")).toInteger();
}

QJsonArray CastGroup::touchesSince(qint64 mark)
{
    return m_sim.inspect(QStringLiteral("touches?since=%1").arg(mark));
}

QSet<QString> CastGroup::touchedSince(qint64 mark)
{
    QSet<QString> devices;
    for (const QJsonValue& touch : touchesSince(mark))
        devices.insert(touch.toObject().value(QStringLiteral("sbid")).toString());
    return devices;
}

qint64 CastGroup::requestMark()
{
    const QJsonArray all = m_sim.requests();
    return all.isEmpty() ? 0 : all.last().toObject().value(QStringLiteral("seq")).toInteger();
}

QSet<QString> CastGroup::commandIdsSince(const QString& route, qint64 requestMark)
{
    QSet<QString> ids;
    // A form is an array of name and value pairs. The pair ["ids", "a,b"] adds a and b, and an id
    // sent in several requests appears once.
    for (const QJsonValue& request : m_sim.requests(route, requestMark))
        for (const QJsonValue& pair : request.toObject().value(QStringLiteral("form")).toArray())
            if (pair.toArray().at(0).toString() == QLatin1String("ids"))
                for (const QString& id : pair.toArray().at(1).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                    ids.insert(id);
    return ids;
}

void CastGroup::select(const QStringList& ids)
{
    // toggleSelect would untick a device that is already ticked, so the selection is emptied
    // first.
    m_app->clearSelection();
    for (const QString& id : ids)
        m_app->toggleSelect(id);
}

}  // namespace kvtest
