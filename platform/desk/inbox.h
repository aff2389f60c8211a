// The receiving side of this process: its listening socket, the connections of its senders, and
// the queue of posted messages and raise requests waiting for delivery.
//
// Everything but pollFd() and enqueue() runs on the delivery thread. Copy-data is answered as soon
// as it has been read, in every wait of sendCopyData too; posted messages and raise requests are
// queued and delivered in arrival order by dispatch() only.
#pragma once

#include "platform/desk/desk.h"
#include "platform/desk/wire.h"

#include <atomic>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

namespace kv::desk::detail {

class Registry;

class Inbox {
public:
    Inbox(std::string directory, const Registry& registry);
    ~Inbox();
    Inbox(const Inbox&) = delete;
    Inbox& operator=(const Inbox&) = delete;

    bool listen(const std::string& socketPath);

    // Readable while a message waits or a queued one is undelivered.
    int pollFd() const { return outerEpoll_; }
    // Readable while a sender's socket has something to read (what a waiting send serves).
    int inputFd() const { return inputEpoll_; }

    // The first thread to ask becomes the delivery thread; false on any other thread.
    bool claimDeliveryThread();
    bool onDeliveryThread() const;

    void serve();
    void dispatch();

    using Queued = std::variant<PostedMessage, RaiseRequest>;
    // Any thread: how this process posts to its own windows. False when the queue is full.
    bool enqueue(Queued item);

private:
    struct Connection;

    void acceptAll();
    void readAll(const std::shared_ptr<Connection>& connection);
    void handlePacket(const std::shared_ptr<Connection>& connection, const char* data, size_t length);
    void answerSend(const std::shared_ptr<Connection>& connection);
    bool push(Queued& item);
    void queueOrHold(const std::shared_ptr<Connection>& connection, Queued item);
    bool resumeHeld();
    std::optional<Queued> takeQueued();
    void deliver(const Queued& item);
    void drop(const std::shared_ptr<Connection>& connection);

    const std::string directory_;
    const Registry& registry_;
    std::string socketPath_;
    int listenFd_ = -1;
    int inputEpoll_ = -1;
    int outerEpoll_ = -1;
    int wakeFd_ = -1;  // set while the queue holds items, so that the event loop comes back for them
    std::atomic<std::thread::id> deliveryThread_{};
    std::map<int, std::shared_ptr<Connection>> connections_;
    std::list<std::shared_ptr<Connection>> held_;  // connections waiting for room in the queue
    std::mutex queueMutex_;
    std::deque<Queued> queue_;  // guarded by queueMutex_
};

}  // namespace kv::desk::detail
