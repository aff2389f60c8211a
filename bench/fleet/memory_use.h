#pragma once
// Memory of this process: bytes the allocator hands out (what the data really holds) and the resident
// set (what the system sees, including freed memory the allocator keeps for reuse).

#include <QtGlobal>

struct MemoryUse {
    qint64 heapBytes = 0;
    qint64 residentBytes = 0;
};

MemoryUse memoryUse();
// The first figure alone, cheap enough to read every millisecond.
qint64 heapInUse();
