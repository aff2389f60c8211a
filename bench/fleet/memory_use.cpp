/*
 * Reads heap use from glibc's mallinfo2 and the resident set from procfs afresh on every call,
 * with nothing cached.
 */
#include "memory_use.h"

#include <QFile>
#include <QList>

#include <malloc.h>
#include <unistd.h>

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);  // in-use small blocks plus mmap'ed large ones
}

MemoryUse memoryUse()
{
    MemoryUse use;
    use.heapBytes = heapInUse();
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        // "size resident shared ..." in pages
        const QList<QByteArray> fields = statm.readAll().split(' ');
        // 1200 pages of 4096 bytes give 4915200; a file that can't be opened leaves the default 0.
        if (fields.size() > 1)
            use.residentBytes = fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
    }
    return use;
}
