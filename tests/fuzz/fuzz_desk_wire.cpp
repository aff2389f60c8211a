// The desktop's wire format as another process of the user may send it: packets of any kind and length
// on connections to this process's socket. Messages reach only the window they name, with the sender
// the kernel reports; a copy-data block is delivered whole, exactly as sent and as long as announced,
// and is answered with what its window returned.
#include "fuzz_check.h"

#include "platform/desk/desk.h"
#include "platform/desk/directory.h"
#include "platform/desk/process.h"
#include "platform/desk/wire.h"

#include <QtGlobal>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace desk = kv::desk;
using desk::detail::PacketHeader;

namespace {

struct Peer {
    desk::Handle window = 0;
    std::string socket;
    std::string sent;  // every byte sent in this run, packets back to back
    std::vector<std::uint32_t> announced;  // the lengths that Send packets announced
    std::deque<std::int64_t> answers;  // what the window returned, not yet seen in a reply
};

Peer& peer()
{
    static Peer* const instance = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        auto* made = new Peer;
        desk::WindowCallbacks callbacks;
        callbacks.posted = [made](const desk::PostedMessage& message) {
            FUZZ_CHECK(message.to == made->window);
            FUZZ_CHECK(message.sender.pid == ::getpid() && message.sender.uid == ::geteuid());
        };
        callbacks.raise = [made](const desk::RaiseRequest& request) {
            FUZZ_CHECK(request.to == made->window && request.sender.pid == ::getpid());
        };
        callbacks.copyData = [made](const desk::CopyData& copy) -> std::int64_t {
            FUZZ_CHECK(copy.to == made->window && (copy.from == 0 || copy.from == made->window));
            FUZZ_CHECK(copy.bytes.size() <= desk::detail::kMaxCopyData);
            FUZZ_CHECK(made->sent.find(copy.bytes) != std::string::npos);
            bool announced = false;
            for (std::uint32_t length : made->announced)
                announced = announced || length == copy.bytes.size();
            FUZZ_CHECK(announced);
            const std::int64_t answer = std::int64_t(copy.bytes.size()) * 3 + std::int64_t(copy.tag % 1000);
            made->answers.push_back(answer);
            return answer;
        };
        made->window = desk::registerWindow({"FuzzWire", "wire", true, 0}, callbacks);
        FUZZ_CHECK(made->window != 0);
        made->socket =
            desk::detail::socketPath(desk::directory(), ::getpid(), desk::detail::processStartTime(::getpid()));
        return made;
    }();
    return *instance;
}

void readReplies(int fd, Peer& p)
{
    char buffer[512];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            return;
        PacketHeader reply;
        FUZZ_CHECK(desk::detail::decodeHeader(buffer, std::size_t(got), reply));
        FUZZ_CHECK(reply.kind == desk::detail::PacketKind::Reply && reply.from == p.window);
        while (!p.answers.empty() && p.answers.front() != reply.lParam)
            p.answers.pop_front();  // an answer whose reply could not be sent
        FUZZ_CHECK(!p.answers.empty());
        p.answers.pop_front();
    }
}

template <class T>
void patch(std::string& packet, std::size_t offset, T value)
{
    if (packet.size() >= offset + sizeof value)
        std::memcpy(packet.data() + offset, &value, sizeof value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Peer& p = peer();
    p.sent.clear();
    p.announced.clear();
    p.answers.clear();
    kvfuzz::Input input(data, size);
    std::vector<int> connections;
    int fd = -1;
    while (!input.empty()) {
        // Each packet: flags, length, bytes. The flags make the header one the receiver reads on.
        const std::uint8_t flags = input.byte();
        const std::size_t length = input.u16() % (desk::detail::kMaxPacket + 64);
        std::string packet(input.bytes(length));
        if (flags & 0x40)
            packet.resize(length, '\0');
        if (flags & 0x01)
            patch(packet, offsetof(PacketHeader, magic), desk::detail::kPacketMagic);
        if (flags & 0x02)
            patch(packet, offsetof(PacketHeader, to), p.window);
        if (flags & 0x04)
            patch(packet, offsetof(PacketHeader, from), flags & 0x08 ? p.window : desk::Handle(0));
        if (flags & 0x10)
            patch(packet, offsetof(PacketHeader, kind), std::uint16_t(1 + flags % 4));
        PacketHeader header;
        if (desk::detail::decodeHeader(packet.data(), packet.size(), header)
            && header.kind == desk::detail::PacketKind::Send)
            p.announced.push_back(header.length);
        if (fd < 0 || (flags & 0x20)) {
            fd = desk::detail::connectTo(p.socket);
            FUZZ_CHECK(fd >= 0);
            connections.push_back(fd);
        }
        p.sent += packet;
        bool sent = false;
        for (int attempt = 0; attempt < 3 && !sent; ++attempt) {
            sent = ::send(fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0;
            if (!sent && errno != EAGAIN)
                break;
            desk::dispatchPending();
        }
        if (!sent)
            fd = -1;  // dropped by the receiver: the next packet comes on a new connection
        // One packet served at a time, so the replies come in the order of the answers.
        desk::dispatchPending();
        for (int connection : connections)
            readReplies(connection, p);
    }
    for (int connection : connections)
        ::close(connection);
    desk::dispatchPending();
    return 0;
}
