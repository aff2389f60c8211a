/*
 * Keeps this process's windows in a map and publishes each as an entry in the shared directory.
 * Changes go to the map and the directory under one lock, so two threads cannot publish their
 * rewrites in the wrong order.
 */
#include "platform/desk/registry.h"

#include "platform/desk/log.h"

#include <time.h>

namespace kv::desk::detail {

namespace {

// Handles are pid << 20 | a counter of the process: unique among live processes, and a reused pid
// steps over the entries its predecessor left behind.
constexpr int kCounterBits = 20;
// The counter is raised before use, so it runs from 1 to 1048575 and stays within its 20 bits.
constexpr std::uint32_t kCounterLimit = 1u << kCounterBits;

// Wall-clock changes do not affect this value: 2 s and 5 ns give 2000000005.
std::int64_t monotonicNanoseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

Registry::Registry(std::string directory, pid_t pid, std::uint64_t processStart)
    : directory_(std::move(directory))
    , pid_(pid)
    , processStart_(processStart)
{
}

Registry::~Registry()
{
    for (const auto& [handle, window] : windows_)
        removeEntry(directory_, handle);
}

// The caller holds mutex_. Pid 5 with counter 1 gives 5242881. The counter never goes back, so a
// removed window's handle is not given out again; 0 means the range is used up.
Handle Registry::nextHandle()
{
    while (counter_ + 1 < kCounterLimit) {
        const Handle handle = (static_cast<Handle>(pid_) << kCounterBits) | ++counter_;
        if (!entryExists(directory_, handle))
            return handle;
    }
    return 0;
}

Handle Registry::add(const WindowSpec& spec, WindowCallbacks callbacks)
{
    std::lock_guard lock(mutex_);
    const Handle handle = nextHandle();
    if (handle == 0) {
        qCCritical(lcDesk) << "no window handles left in this process";
        return 0;
    }
    Window window;
    window.entry.info = {handle, spec.className, spec.title, pid_, 0, spec.visible, spec.owner, spec.shellPid};
    window.entry.processStart = processStart_;
    window.entry.created = monotonicNanoseconds();
    window.callbacks = std::move(callbacks);
    // Published before it is stored: a failed write leaves no window behind, only a spent counter
    // value.
    if (!writeEntry(directory_, window.entry))
        return 0;
    windows_.emplace(handle, std::move(window));
    return handle;
}

void Registry::remove(Handle window)
{
    std::lock_guard lock(mutex_);
    // A handle not registered here leaves the directory untouched, so another process's entry
    // cannot be removed this way.
    if (windows_.erase(window) > 0)
        removeEntry(directory_, window);
}

bool Registry::setTitle(Handle window, const std::string& title)
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end())
        return false;
    found->second.entry.info.title = title;
    // If the write fails, the new title stays in memory and goes out with the next rewrite of the
    // entry.
    return writeEntry(directory_, found->second.entry);
}

bool Registry::setVisible(Handle window, bool visible)
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end())
        return false;
    found->second.entry.info.visible = visible;
    return writeEntry(directory_, found->second.entry);
}

std::optional<WindowCallbacks> Registry::callbacks(Handle window) const
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(window);
    if (found == windows_.end())
        return std::nullopt;
    return found->second.callbacks;
}

}  // namespace kv::desk::detail
