#include "platform/desk/inbox.h"

#include "platform/desk/entries.h"
#include "platform/desk/log.h"
#include "platform/desk/raise_log.h"
#include "platform/desk/registry.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::desk::detail {

namespace {

// As many posted messages as a Windows thread queue holds; beyond that they are dropped.
constexpr size_t kMaxQueued = 10000;

bool watch(int epoll, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

struct Inbox::Connection {
    int fd = -1;
    Sender sender;
    // A copy-data send whose payload is still arriving.
    bool assembling = false;
    PacketHeader send;
    std::string payload;
    // Read while the queue was full: not read from again until the queue has room for it, so
    // that the rest waits in the socket and the sender learns that we do not keep up.
    std::optional<Queued> held;
};

Inbox::Inbox(std::string directory, const Registry& registry)
    : directory_(std::move(directory))
    , registry_(registry)
{
}

Inbox::~Inbox()
{
    for (auto& [fd, connection] : connections_)
        ::close(fd);
    for (int fd : {listenFd_, inputEpoll_, outerEpoll_, wakeFd_}) {
        if (fd >= 0)
            ::close(fd);
    }
    if (listenFd_ >= 0)
        ::unlink(socketPath_.c_str());
}

bool Inbox::listen(const std::string& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof address.sun_path) {
        qCCritical(lcDesk) << "desktop socket path too long:" << socketPath.c_str();
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    listenFd_ = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    inputEpoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    outerEpoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listenFd_ < 0 || inputEpoll_ < 0 || outerEpoll_ < 0 || wakeFd_ < 0) {
        qCCritical(lcDesk) << "cannot create desktop socket:" << std::strerror(errno);
        return false;
    }
    // The path carries our pid and start time: whatever is there is a leftover of nobody.
    ::unlink(socketPath.c_str());
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(socketPath.c_str(), 0600) != 0 || ::listen(listenFd_, SOMAXCONN) != 0) {
        qCCritical(lcDesk) << "cannot listen on" << socketPath.c_str() << std::strerror(errno);
        return false;
    }
    socketPath_ = socketPath;
    if (!watch(inputEpoll_, listenFd_) || !watch(outerEpoll_, inputEpoll_) || !watch(outerEpoll_, wakeFd_)) {
        qCCritical(lcDesk) << "cannot watch desktop socket:" << std::strerror(errno);
        return false;
    }
    return true;
}

bool Inbox::claimDeliveryThread()
{
    std::thread::id none;
    const std::thread::id self = std::this_thread::get_id();
    if (deliveryThread_.compare_exchange_strong(none, self) || none == self)
        return true;
    qCWarning(lcDesk) << "desktop messages are delivered on another thread";
    return false;
}

bool Inbox::onDeliveryThread() const
{
    return deliveryThread_.load() == std::this_thread::get_id();
}

void Inbox::serve()
{
    epoll_event events[64];
    for (;;) {
        const int count = ::epoll_wait(inputEpoll_, events, 64, 0);
        if (count < 0 && errno == EINTR)
            continue;
        for (int index = 0; index < count; ++index) {
            const int fd = events[index].data.fd;
            if (fd == listenFd_) {
                acceptAll();
                continue;
            }
            // A callback run by an earlier event may have closed this one.
            const auto found = connections_.find(fd);
            if (found != connections_.end())
                readAll(std::shared_ptr<Connection>(found->second));
        }
        if (count < 64)
            return;
    }
}

void Inbox::acceptAll()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
            qCWarning(lcDesk) << "no credentials on a desktop connection:" << std::strerror(errno);
            ::close(fd);
            continue;
        }
        if (credentials.uid != ::geteuid()) {
            qCWarning(lcDesk) << "refused desktop messages from uid" << credentials.uid << "pid" << credentials.pid;
            ::close(fd);
            continue;
        }
        if (!watch(inputEpoll_, fd)) {
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        connection->sender = {credentials.pid, credentials.uid};
        connections_.emplace(fd, std::move(connection));
    }
}

void Inbox::readAll(const std::shared_ptr<Connection>& connection)
{
    // One buffer per call: a callback run from handlePacket may read again, nested.
    std::string buffer(kMaxPacket, '\0');
    while (connection->fd >= 0 && !connection->held) {
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(connection->fd, &message, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (got <= 0) {
            drop(connection);
            return;
        }
        if (message.msg_flags & MSG_TRUNC) {
            qCWarning(lcDesk) << "oversized desktop packet from pid" << connection->sender.pid;
            drop(connection);
            return;
        }
        handlePacket(connection, buffer.data(), static_cast<size_t>(got));
    }
}

void Inbox::handlePacket(const std::shared_ptr<Connection>& connection, const char* data, size_t length)
{
    if (connection->assembling) {
        connection->payload.append(data, length);
        if (connection->payload.size() > connection->send.length) {
            qCWarning(lcDesk) << "copy-data longer than announced from pid" << connection->sender.pid;
            drop(connection);
        } else if (connection->payload.size() == connection->send.length) {
            answerSend(connection);
        }
        return;
    }
    PacketHeader header;
    if (!decodeHeader(data, length, header)) {
        qCWarning(lcDesk) << "malformed desktop packet from pid" << connection->sender.pid;
        drop(connection);
        return;
    }
    const char* payload = data + sizeof header;
    const size_t payloadLength = length - sizeof header;
    switch (header.kind) {
    case PacketKind::Post:
        queueOrHold(connection,
                    PostedMessage{header.to, header.message, header.wParam, header.lParam, connection->sender});
        return;
    case PacketKind::Raise:
        queueOrHold(connection, RaiseRequest{header.to, header.message, connection->sender});
        return;
    case PacketKind::Send:
        if (header.length > kMaxCopyData || payloadLength > header.length) {
            qCWarning(lcDesk) << "malformed copy-data from pid" << connection->sender.pid;
            drop(connection);
            return;
        }
        connection->send = header;
        connection->payload.assign(payload, payloadLength);
        connection->assembling = true;
        if (payloadLength == header.length)
            answerSend(connection);
        return;
    case PacketKind::Reply:
        break;
    }
    qCWarning(lcDesk) << "unexpected desktop packet from pid" << connection->sender.pid;
    drop(connection);
}

void Inbox::answerSend(const std::shared_ptr<Connection>& connection)
{
    CopyData copy{connection->send.to, connection->send.from, connection->send.wParam, std::move(connection->payload),
                  connection->sender};
    connection->assembling = false;
    connection->payload.clear();
    // The sending window is named by the sender itself: it must be one of its own.
    if (copy.from != 0) {
        const std::optional<Entry> from = readEntry(directory_, copy.from);
        if (!from || from->info.pid != copy.sender.pid) {
            qCWarning(lcDesk) << "refused copy-data from pid" << copy.sender.pid << "naming window" << copy.from
                              << "of another process";
            drop(connection);
            return;
        }
    }
    const std::optional<WindowCallbacks> callbacks = registry_.callbacks(copy.to);
    if (!callbacks) {
        drop(connection);  // not a window of ours (any more): not taken
        return;
    }
    // A window without a handler answers like the default window procedure.
    const std::int64_t result = callbacks->copyData ? callbacks->copyData(copy) : 0;
    if (connection->fd < 0)
        return;
    PacketHeader reply;
    reply.magic = kPacketMagic;
    reply.kind = PacketKind::Reply;
    reply.to = copy.from;
    reply.from = copy.to;
    reply.lParam = result;
    const std::string packet = encodeHeader(reply, nullptr, 0);
    // A sender that gave up waiting has closed its end; nothing more to do then.
    if (::send(connection->fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0)
        qCInfo(lcDesk) << "copy-data answer not delivered to pid" << copy.sender.pid << std::strerror(errno);
}

bool Inbox::push(Queued& item)
{
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.size() >= kMaxQueued)
            return false;
        queue_.push_back(std::move(item));
    }
    const std::uint64_t one = 1;
    if (::write(wakeFd_, &one, sizeof one) < 0 && errno != EAGAIN)
        qCWarning(lcDesk) << "cannot wake the desktop dispatcher:" << std::strerror(errno);
    return true;
}

bool Inbox::enqueue(Queued item)
{
    if (push(item))
        return true;
    qCWarning(lcDesk) << "message queue full: message dropped";
    return false;
}

void Inbox::queueOrHold(const std::shared_ptr<Connection>& connection, Queued item)
{
    if (push(item))
        return;
    connection->held = std::move(item);
    ::epoll_ctl(inputEpoll_, EPOLL_CTL_DEL, connection->fd, nullptr);
    held_.push_back(connection);
}

bool Inbox::resumeHeld()
{
    bool resumed = false;
    for (auto it = held_.begin(); it != held_.end();) {
        const std::shared_ptr<Connection> connection = *it;
        if (connection->fd < 0) {
            it = held_.erase(it);
            continue;
        }
        if (!push(*connection->held))
            return resumed;
        connection->held.reset();
        watch(inputEpoll_, connection->fd);
        it = held_.erase(it);
        resumed = true;
    }
    return resumed;
}

std::optional<Inbox::Queued> Inbox::takeQueued()
{
    std::lock_guard lock(queueMutex_);
    if (queue_.empty())
        return std::nullopt;
    Queued item = std::move(queue_.front());
    queue_.pop_front();
    return item;
}

void Inbox::dispatch()
{
    std::uint64_t count = 0;
    if (::read(wakeFd_, &count, sizeof count) < 0 && errno != EAGAIN)
        qCWarning(lcDesk) << "cannot read the desktop wake-up:" << std::strerror(errno);
    do {
        serve();
        // A callback may run a nested loop that dispatches too: take one item at a time.
        while (const std::optional<Queued> item = takeQueued())
            deliver(*item);
    } while (resumeHeld());
}

void Inbox::deliver(const Queued& item)
{
    if (const auto* posted = std::get_if<PostedMessage>(&item)) {
        const std::optional<WindowCallbacks> callbacks = registry_.callbacks(posted->to);
        if (callbacks && callbacks->posted)
            callbacks->posted(*posted);
        return;
    }
    const auto& raise = std::get<RaiseRequest>(item);
    const std::optional<WindowCallbacks> callbacks = registry_.callbacks(raise.to);
    if (!callbacks)
        return;
    appendRaiseRecord(directory_, {raise.to, raise.flags, raise.sender.pid, ::getpid()});
    if (callbacks->raise)
        callbacks->raise(raise);
}

void Inbox::drop(const std::shared_ptr<Connection>& connection)
{
    if (connection->fd < 0)
        return;
    ::epoll_ctl(inputEpoll_, EPOLL_CTL_DEL, connection->fd, nullptr);
    ::close(connection->fd);
    connections_.erase(connection->fd);
    connection->fd = -1;
}

}  // namespace kv::desk::detail
