/*
 * Converts packet headers to bytes and back, and opens the client end of a socket. Headers are
 * copied as they lie in memory, so both processes must agree on the struct's layout.
 */
#include "platform/desk/wire.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::desk::detail {

std::string encodeHeader(const PacketHeader& header, const char* payload, size_t payloadLength)
{
    std::string packet(sizeof header + payloadLength, '\0');
    std::memcpy(packet.data(), &header, sizeof header);
    if (payloadLength > 0)
        std::memcpy(packet.data() + sizeof header, payload, payloadLength);
    return packet;
}

bool decodeHeader(const char* data, size_t length, PacketHeader& header)
{
    // Extra bytes are accepted, since a first packet may carry payload behind its header.
    if (length < sizeof header)
        return false;
    std::memcpy(&header, data, sizeof header);
    return header.magic == kPacketMagic;
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero: with Linux's 108-byte field, 107 characters
    // fit.
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Closing may overwrite errno, which callers read to tell a full backlog from other
        // failures.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace kv::desk::detail
