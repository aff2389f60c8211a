#pragma once
// Memory of this process: bytes the allocator hands out (what the data really holds) and the resident
// set (what the system sees, including freed memory the allocator keeps for reuse), now and at its peak.

#include <QtGlobal>

struct MemoryUse {
    qint64 heapBytes = 0;
    qint64 residentBytes = 0;
    qint64 peakResidentBytes = 0;  // since the start, or since the last resetPeakResident
};

MemoryUse memoryUse();
// Starts the peak of the resident set afresh from the current set; false where the system refuses.
bool resetPeakResident();
