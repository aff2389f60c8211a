#include "memory_use.h"

#include <QFile>
#include <QList>

#include <malloc.h>
#include <unistd.h>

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
    return use;
}
