// The top-level windows of this process: their handles, published entries and callbacks.
#pragma once

#include "platform/desk/desk.h"
#include "platform/desk/entries.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kv::desk::detail {

class Registry {
public:
    Registry(std::string directory, pid_t pid, std::uint64_t processStart);
    // A process that ends normally takes its windows with it, as Windows does.
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    Handle add(const WindowSpec& spec, WindowCallbacks callbacks);
    void remove(Handle window);
    bool setTitle(Handle window, const std::string& title);
    bool setVisible(Handle window, bool visible);
    // A copy, so that a callback may unregister its own window while it runs.
    std::optional<WindowCallbacks> callbacks(Handle window) const;

private:
    struct Window {
        Entry entry;
        WindowCallbacks callbacks;
    };

    Handle nextHandle();

    const std::string directory_;
    const pid_t pid_;
    const std::uint64_t processStart_;
    mutable std::mutex mutex_;  // also orders the rewrites of one entry
    std::map<Handle, Window> windows_;
    std::uint32_t counter_ = 0;
};

}  // namespace kv::desk::detail
