/*
 * Builds this process's desktop in order: directory, start time, then the listening inbox, with
 * null when a step fails.
 */
#include "platform/desk/desktop.h"

#include "platform/desk/directory.h"
#include "platform/desk/log.h"
#include "platform/desk/process.h"

#include <unistd.h>

#include <memory>

namespace kv::desk::detail {

// Members initialise in declaration order: directory comes before the registry, inbox and outbox
// that are given it.
Desktop::Desktop(std::string directory_, pid_t pid_, std::uint64_t processStart_)
    : directory(std::move(directory_))
    , pid(pid_)
    , processStart(processStart_)
    , registry(directory, pid, processStart)
    , inbox(directory, registry)
    , outbox(directory, inbox)
{
}

namespace {

std::unique_ptr<Desktop> open()
{
    const std::optional<std::string> directory = openDirectory();
    if (!directory)
        return nullptr;
    const pid_t pid = ::getpid();
    const std::uint64_t start = processStartTime(pid);
    if (start == 0) {
        qCCritical(lcDesk) << "cannot read this process's start time";
        return nullptr;
    }
    auto made = std::make_unique<Desktop>(*directory, pid, start);
    if (!made->inbox.listen(socketPath(*directory, pid, start)))
        return nullptr;
    return made;
}

}  // namespace

Desktop* desktop()
{
    // open() runs once even when threads race here, and a null result is kept, so a failure is not
    // retried.
    static const std::unique_ptr<Desktop> instance = open();
    return instance.get();
}

}  // namespace kv::desk::detail
