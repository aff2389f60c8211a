// The sending side of this process: one kept connection per receiving process for posted messages
// and raise requests (FIFO), and a connection of its own for each synchronous copy-data send.
#pragma once

#include "platform/desk/desk.h"
#include "platform/desk/entries.h"
#include "platform/desk/wire.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kv::desk::detail {

class Inbox;

class Outbox {
public:
    Outbox(std::string directory, Inbox& inbox);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // Never blocks: a receiver that does not keep up loses the message (logged).
    bool post(const Entry& target, const PacketHeader& header);
    std::optional<std::int64_t> send(const Entry& target, Handle from, Tag tag, const std::string& bytes,
                                     std::chrono::milliseconds timeout);

private:
    void closeHungUp();

    const std::string directory_;
    Inbox& inbox_;
    std::mutex mutex_;
    std::map<std::string, int> connections_;  // socket path -> connection, guarded by mutex_
};

}  // namespace kv::desk::detail
