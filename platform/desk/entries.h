// The entry of one top-level window in the desktop directory, rewritten whole on every change.
#pragma once

#include "platform/desk/desk.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::desk::detail {

struct Entry {
    WindowInfo info;  // info.uid is the owner of the entry file, not its content
    std::uint64_t processStart = 0;  // with info.pid: which process owns the window
    std::int64_t created = 0;  // system-wide monotonic nanoseconds: the enumeration order
};

// The file's content. Decoding takes any bytes; nothing when they are not an entry of a window.
QByteArray encodeEntry(const Entry& entry);
std::optional<Entry> decodeEntry(const QByteArray& bytes, uid_t fileOwner);

// Atomic for readers: a temporary file renamed over the entry.
bool writeEntry(const std::string& directory, const Entry& entry);
void removeEntry(const std::string& directory, Handle handle);
bool entryExists(const std::string& directory, Handle handle);

// Live entries only; the entry of a dead process is removed with its socket and reads as gone.
std::optional<Entry> readEntry(const std::string& directory, Handle handle);
// Every live entry in creation order.
std::vector<Entry> readEntries(const std::string& directory);

}  // namespace kv::desk::detail
