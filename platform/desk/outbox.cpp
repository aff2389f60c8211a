/*
 * Carries packets to the processes that own the target windows, over sockets whose path is derived
 * from the receiver's pid and start time. Posting encodes one header and puts it on a kept
 * connection under the mutex, without waiting. Synchronous sending opens its own connection,
 * splits the payload into packets and loops over connecting, writing and polling until a reply or
 * the deadline. It takes no lock, so a slow receiver does not hold up posts from other threads.
 */
#include "platform/desk/outbox.h"

#include "platform/desk/directory.h"
#include "platform/desk/inbox.h"
#include "platform/desk/log.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace kv::desk::detail {

namespace {

using Clock = std::chrono::steady_clock;

// A busy listener (backlog full) is tried again after this long, within the send's time-out.
constexpr int kConnectRetryMs = 10;

// Closes the descriptor on every return path of send(); -1 means not connected yet. A copy would
// close the same descriptor twice.
struct Socket {
    int fd = -1;
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Splits the payload so that no packet exceeds kMaxPacket, header included. The header is 48
// bytes, so 40000 bytes become a first packet with 32720 of them and a second, raw one with 7280.
// An empty payload still gives one packet, the bare header.
std::vector<std::string> sendPackets(Handle from, Handle to, Tag tag, const std::string& bytes)
{
    PacketHeader header;
    header.magic = kPacketMagic;
    header.kind = PacketKind::Send;
    header.length = static_cast<std::uint32_t>(bytes.size());
    header.to = to;
    header.from = from;
    header.wParam = tag;
    const size_t first = std::min(bytes.size(), kFirstChunk);
    std::vector<std::string> packets{encodeHeader(header, bytes.data(), first)};
    for (size_t offset = first; offset < bytes.size(); offset += kMaxPacket)
        packets.push_back(bytes.substr(offset, kMaxPacket));
    return packets;
}

}  // namespace

Outbox::Outbox(std::string directory, Inbox& inbox)
    : directory_(std::move(directory))
    , inbox_(inbox)
{
}

Outbox::~Outbox()
{
    for (auto& [path, fd] : connections_)
        ::close(fd);
}

// The caller holds mutex_. No events are requested because poll reports POLLHUP and POLLERR
// regardless. Without this sweep, connections to ended processes would pile up, as a restarted
// receiver has a new path.
void Outbox::closeHungUp()
{
    for (auto it = connections_.begin(); it != connections_.end();) {
        pollfd probe{it->second, 0, 0};
        if (::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLERR))) {
            ::close(it->second);
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

bool Outbox::post(const Entry& target, const PacketHeader& header)
{
    const std::string path = socketPath(directory_, target.info.pid, target.processStart);
    const std::string packet = encodeHeader(header, nullptr, 0);
    std::lock_guard lock(mutex_);
    // A connection the receiver closed (it ended, or refused a packet) is made again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto found = connections_.find(path);
        if (found == connections_.end()) {
            // Sweeping only when a new connection is due spares the usual post a poll of every
            // descriptor.
            closeHungUp();
            const int fd = connectTo(path);
            if (fd >= 0) {
                // As much room for messages in flight as this user may have (the kernel caps it).
                const int most = std::numeric_limits<int>::max();
                ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &most, sizeof most);
            }
            if (fd < 0) {
                if (errno == EAGAIN)
                    qCWarning(lcDesk) << "window" << target.info.handle << "does not keep up: message dropped";
                return false;
            }
            found = connections_.emplace(path, fd).first;
        }
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // could end the process.
        if (::send(found->second, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
            == static_cast<ssize_t>(packet.size()))
            return true;
        // A full queue is not a broken connection, so it stays in the map and later posts keep
        // their order.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            qCWarning(lcDesk) << "message queue of window" << target.info.handle << "full: message dropped";
            return false;
        }
        ::close(found->second);
        // With the entry gone, the second attempt finds nothing under this path and connects
        // afresh.
        connections_.erase(found);
    }
    return false;
}

std::optional<std::int64_t> Outbox::send(const Entry& target, Handle from, Tag tag, const std::string& bytes,
                                         std::chrono::milliseconds timeout)
{
    const Handle to = target.info.handle;
    const std::string path = socketPath(directory_, target.info.pid, target.processStart);
    const std::vector<std::string> packets = sendPackets(from, to, tag, bytes);
    size_t sent = 0;
    const bool serving = inbox_.onDeliveryThread();
    const Clock::time_point deadline = Clock::now() + timeout;
    // Lives outside the loop, so that connection and progress in sent carry over from one round to
    // the next.
    Socket connection;
    for (;;) {
        if (connection.fd < 0) {
            connection.fd = connectTo(path);
            // A full backlog is the one failure worth waiting out; anything else ends the send at
            // once.
            if (connection.fd < 0 && errno != EAGAIN) {
                qCInfo(lcDesk) << "copy-data to window" << to << "not delivered:" << std::strerror(errno);
                return std::nullopt;
            }
        }
        // Writes until the socket's buffer is full. sent counts whole packets, so the next round
        // resumes with the one that did not fit.
        while (connection.fd >= 0 && sent < packets.size()) {
            const std::string& packet = packets[sent];
            if (::send(connection.fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                != static_cast<ssize_t>(packet.size())) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                qCInfo(lcDesk) << "copy-data to window" << to << "not taken:" << std::strerror(errno);
                return std::nullopt;
            }
            ++sent;
        }
        // Checked after the attempt, so even a zero time-out gets one try at connecting and
        // writing. The cast drops fractions: 0.9 ms left counts as 0 and ends the wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            qCWarning(lcDesk) << "copy-data to window" << to << "not answered within" << timeout.count() << "ms";
            return std::nullopt;
        }
        // The connection, when there is one, is at index 0 and the inbox is last. Before
        // connecting, the inbox itself is at index 0, which is why the checks below use count - 1
        // and test connection.fd first.
        pollfd watched[2];
        nfds_t count = 0;
        if (connection.fd >= 0)
            watched[count++] = {connection.fd, short(POLLIN | (sent < packets.size() ? POLLOUT : 0)), 0};
        // Sends to our own windows are served while we wait: two windows sending to each other
        // at the same moment would wait on each other for ever otherwise.
        if (serving)
            watched[count++] = {inbox_.inputFd(), POLLIN, 0};
        // Without a connection there is nothing to signal that the backlog has room, so the wait
        // is cut to the retry interval: 10 ms with 500 left, 4 ms with 4 left.
        const int wait = connection.fd >= 0 ? static_cast<int>(left.count())
                                            : std::min<int>(kConnectRetryMs, static_cast<int>(left.count()));
        // After EINTR the revents are still the zeros set above, so the round passes as if nothing
        // were ready.
        if (::poll(watched, count, wait) < 0 && errno != EINTR) {
            qCWarning(lcDesk) << "copy-data wait failed:" << std::strerror(errno);
            return std::nullopt;
        }
        if (serving && (watched[count - 1].revents & POLLIN))
            inbox_.serve();
        // POLLOUT alone also continues here, back to writing the remaining packets.
        if (connection.fd < 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char answer[sizeof(PacketHeader)];
        const ssize_t got = ::recv(connection.fd, answer, sizeof answer, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // A receiver that closes without answering gives got == 0, which ends as not taken, like a
        // malformed reply.
        PacketHeader reply;
        if (got > 0 && decodeHeader(answer, static_cast<size_t>(got), reply) && reply.kind == PacketKind::Reply)
            return reply.lParam;
        qCInfo(lcDesk) << "copy-data to window" << to << "not taken";
        return std::nullopt;
    }
}

}  // namespace kv::desk::detail
