/*
 * Keeps the process-wide list of window records, in creation order, behind one mutex. Lookups hand
 * out shared pointers, so a record outlives its removal for as long as a caller holds it.
 */
#include "platform/win/window_record.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace kv::win::detail {

namespace {

std::mutex registryLock;
std::vector<RecordPtr>& records()
{
    static std::vector<RecordPtr> list;
    return list;
}

// Desktop handles are pid << 20 | counter, far below bit 62.
constexpr Hwnd kChildHandleBit = Hwnd(1) << 62;

}  // namespace

RecordPtr findRecord(Hwnd window)
{
    if (window == 0)
        return nullptr;
    std::lock_guard guard(registryLock);
    for (const RecordPtr& r : records())
        if (r->handle == window)
            return r;
    return nullptr;
}

void addRecord(RecordPtr record)
{
    std::lock_guard guard(registryLock);
    records().push_back(std::move(record));
}

void removeRecord(Hwnd window)
{
    std::lock_guard guard(registryLock);
    auto& list = records();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const RecordPtr& r) { return r->handle == window; }),
               list.end());
}

std::vector<RecordPtr> allRecords()
{
    std::lock_guard guard(registryLock);
    return records();
}

// Filters a copy of the list, so callers may destroy windows while walking the result, and the
// non-recursive lock is free again by then.
std::vector<RecordPtr> childrenOf(Hwnd parent)
{
    std::vector<RecordPtr> out;
    for (const RecordPtr& r : allRecords())
        if (r->isChild() && r->parent == parent)
            out.push_back(r);
    return out;
}

std::vector<RecordPtr> ownedBy(Hwnd owner)
{
    std::vector<RecordPtr> out;
    for (const RecordPtr& r : allRecords())
        if (!r->isChild() && r->owner == owner && owner != 0)
            out.push_back(r);
    return out;
}

// Bit 62, the process id from bit 32 and a counter from 1: in process 1000 the first handle is
// 2^62 + 1000 * 2^32 + 1.
Hwnd allocateChildHandle()
{
    static std::atomic<std::uint32_t> counter{0};
    return kChildHandleBit | (Hwnd(::getpid()) << 32) | ++counter;
}

}  // namespace kv::win::detail
