#pragma once
// Finding the real viewers a test's shell started, by the device id on their command line.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace kvtest {

inline QByteArray procFile(qint64 pid, const char* name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether the process runs in this test's scratch folders: tests run side by side on fleets with the
// same device ids, and must never count or end another test's viewers.
inline bool sameTestRun(qint64 pid)
{
    const QByteArray scratch = qgetenv("KV_TEST_SCRATCH");
    return scratch.isEmpty() || procFile(pid, "environ").split('\0').contains("KV_TEST_SCRATCH=" + scratch);
}

// Pids of this test's running viewers started with this device id.
inline QList<qint64> viewerPids(const QString& sbid)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> args = procFile(pid, "cmdline").split('\0');
        if (args.isEmpty() || !args.first().endsWith("kv-pc-cast"))
            continue;
        const int at = args.indexOf("--sbid");
        if (at >= 0 && at + 1 < args.size() && QString::fromUtf8(args.at(at + 1)) == sbid && sameTestRun(pid))
            pids << pid;
    }
    return pids;
}

}  // namespace kvtest
