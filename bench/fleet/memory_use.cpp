#include "memory_use.h"

#include <QFile>
#include <QList>

#include <malloc.h>
#include <unistd.h>

namespace {

// "VmHWM:   123456 kB" of /proc/self/status.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

}  // namespace

MemoryUse memoryUse()
{
    MemoryUse use;
    const struct mallinfo2 info = mallinfo2();
    use.heapBytes = qint64(info.uordblks + info.hblkhd);  // in-use small blocks plus mmap'ed large ones
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        // "size resident shared ..." in pages
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1)
            use.residentBytes = fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
    }
    use.peakResidentBytes = peakResident();
    return use;
}

bool resetPeakResident()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
