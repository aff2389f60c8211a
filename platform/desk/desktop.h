// The desktop as this process sees it, made on first use.
#pragma once

#include "platform/desk/inbox.h"
#include "platform/desk/outbox.h"
#include "platform/desk/registry.h"

#include <string>

namespace kv::desk::detail {

struct Desktop {
    Desktop(std::string directory, pid_t pid, std::uint64_t processStart);

    const std::string directory;
    const pid_t pid;
    const std::uint64_t processStart;
    Registry registry;
    Inbox inbox;
    Outbox outbox;
};

// Nothing when the desktop cannot be used here (logged once).
Desktop* desktop();

}  // namespace kv::desk::detail
