/*
 * Implements the public desktop calls as thin steps over one per-process desktop object. Calls on
 * this process's own windows go to its registry, while questions about any window are answered
 * from the entries in the shared directory, read afresh each time. Messages look up the target's
 * entry first, then go into the local inbox or out through the outbox. Each call fetches the
 * desktop object and falls back to an empty answer, such as 0, false or -1, when there is none.
 */
#include "platform/desk/desk.h"

#include "platform/desk/desktop.h"
#include "platform/desk/log.h"
#include "platform/desk/raise_log.h"

#include <unistd.h>

namespace kv::desk {

using detail::desktop;
using detail::Entry;

Handle registerWindow(const WindowSpec& spec, WindowCallbacks callbacks)
{
    detail::Desktop* desk = desktop();
    return desk ? desk->registry.add(spec, std::move(callbacks)) : 0;
}

void unregisterWindow(Handle window)
{
    if (detail::Desktop* desk = desktop())
        desk->registry.remove(window);
}

bool setTitle(Handle window, const std::string& title)
{
    detail::Desktop* desk = desktop();
    return desk && desk->registry.setTitle(window, title);
}

bool setVisible(Handle window, bool visible)
{
    detail::Desktop* desk = desktop();
    return desk && desk->registry.setVisible(window, visible);
}

std::vector<WindowInfo> windows()
{
    std::vector<WindowInfo> found;
    if (detail::Desktop* desk = desktop()) {
        // Only the public part of each entry is handed out; the process start stays internal and
        // is used when a message is routed.
        for (Entry& entry : detail::readEntries(desk->directory))
            found.push_back(std::move(entry.info));
    }
    return found;
}

Handle findWindow(const std::optional<std::string>& className, const std::optional<std::string>& title)
{
    for (const WindowInfo& window : windows()) {
        // Class and title are compared exactly, including case. With both criteria absent the
        // first window listed matches.
        if ((!className || window.className == *className) && (!title || window.title == *title))
            return window.handle;
    }
    return 0;
}

std::optional<WindowInfo> windowInfo(Handle window)
{
    detail::Desktop* desk = desktop();
    if (!desk)
        return std::nullopt;
    std::optional<Entry> entry = detail::readEntry(desk->directory, window);
    if (!entry)
        return std::nullopt;
    // The explicit move is needed because a member of a local object is not moved from
    // automatically on return.
    return std::move(entry->info);
}

bool isWindow(Handle window)
{
    // The answer holds only for the moment of the read, as the window may go right after. Senders
    // need not ask first, since post() does its own lookup and returns false.
    return windowInfo(window).has_value();
}

pid_t windowPid(Handle window)
{
    const std::optional<WindowInfo> info = windowInfo(window);
    return info ? info->pid : 0;
}

std::optional<std::string> windowTitle(Handle window)
{
    std::optional<WindowInfo> info = windowInfo(window);
    if (!info)
        return std::nullopt;
    return std::move(info->title);
}

bool isVisible(Handle window)
{
    const std::optional<WindowInfo> info = windowInfo(window);
    return info && info->visible;
}

namespace {

// Common path of post() and requestRaise(). For a raise, message carries the RaiseFlag bits and
// both parameters are zero.
bool postPacket(Handle to, detail::PacketKind kind, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    detail::Desktop* desk = desktop();
    if (!desk)
        return false;
    const std::optional<Entry> target = detail::readEntry(desk->directory, to);
    if (!target)
        return false;
    // Our own windows (the messages of worker threads to their main window) skip the socket.
    if (target->info.pid == desk->pid && target->processStart == desk->processStart) {
        // Reached only when pid and process start both match. The pid alone is not enough, since
        // the system reuses pids and an entry could stem from an earlier process with the same
        // number. No socket peer exists here, so the sender is filled in from this process.
        const Sender self{desk->pid, ::geteuid()};
        if (kind == detail::PacketKind::Raise)
            return desk->inbox.enqueue(RaiseRequest{to, message, self});
        return desk->inbox.enqueue(PostedMessage{to, message, wParam, lParam, self});
    }
    detail::PacketHeader header;
    header.magic = detail::kPacketMagic;
    header.kind = kind;
    header.message = message;
    header.to = to;
    header.wParam = wParam;
    header.lParam = lParam;
    return desk->outbox.post(*target, header);
}

}  // namespace

bool post(Handle to, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    return postPacket(to, detail::PacketKind::Post, message, wParam, lParam);
}

bool requestRaise(Handle window, std::uint32_t flags)
{
    return postPacket(window, detail::PacketKind::Raise, flags, 0, 0);
}

std::optional<std::int64_t> sendCopyData(Handle from, Handle to, Tag tag, const std::string& bytes,
                                         std::chrono::milliseconds timeout)
{
    detail::Desktop* desk = desktop();
    if (!desk)
        return std::nullopt;
    // Checked before the lookup, so an oversized block is refused whether or not the target
    // exists; a block of exactly kMaxCopyData bytes still passes.
    if (bytes.size() > detail::kMaxCopyData) {
        qCWarning(lcDesk) << "copy-data of" << bytes.size() << "bytes is larger than" << detail::kMaxCopyData
                          << ": not sent";
        return std::nullopt;
    }
    const std::optional<Entry> target = detail::readEntry(desk->directory, to);
    if (!target)
        return std::nullopt;
    // Unlike postPacket(), there is no branch for this process's own windows here: the outbox gets
    // those targets as well.
    return desk->outbox.send(*target, from, tag, bytes, timeout);
}

std::vector<RaiseRecord> raiseLog()
{
    detail::Desktop* desk = desktop();
    return desk ? detail::readRaiseRecords(desk->directory) : std::vector<RaiseRecord>{};
}

int pollFd()
{
    detail::Desktop* desk = desktop();
    // poll() ignores a negative descriptor, so a loop can pass -1 on unchanged.
    return desk ? desk->inbox.pollFd() : -1;
}

void dispatchPending()
{
    detail::Desktop* desk = desktop();
    // The claim comes first, because callbacks may run on the delivery thread only; when it is
    // refused, the call returns without delivering anything.
    if (desk && desk->inbox.claimDeliveryThread())
        desk->inbox.dispatch();
}

std::string directory()
{
    detail::Desktop* desk = desktop();
    return desk ? desk->directory : std::string{};
}

}  // namespace kv::desk
