// Packets between processes of the desktop (SOCK_SEQPACKET: each send is one whole packet).
//
// A post or raise is one packet on a connection the sender keeps open. A copy-data send has a
// connection of its own: a Send packet whose payload may continue in further packets (raw bytes
// until `length` is reached), then one Reply packet from the receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::desk::detail {

enum class PacketKind : std::uint16_t { Post = 1, Send = 2, Reply = 3, Raise = 4 };

struct PacketHeader {
    std::uint32_t magic = 0;
    PacketKind kind = PacketKind::Post;
    std::uint16_t reserved = 0;
    std::uint32_t message = 0;  // Post: message id; Raise: flags
    std::uint32_t length = 0;  // Send: payload bytes in all
    std::uint64_t to = 0;
    std::uint64_t from = 0;
    std::uint64_t wParam = 0;  // Send: tag
    std::int64_t lParam = 0;  // Reply: the answer
};

inline constexpr std::uint32_t kPacketMagic = 0x4B56444B;  // "KVDK"
inline constexpr size_t kMaxPacket = 32 * 1024;
inline constexpr size_t kFirstChunk = kMaxPacket - sizeof(PacketHeader);
inline constexpr std::uint32_t kMaxCopyData = 16u << 20;

std::string encodeHeader(const PacketHeader& header, const char* payload, size_t payloadLength);
// False when the packet is too short or not ours.
bool decodeHeader(const char* data, size_t length, PacketHeader& header);

// A non-blocking, close-on-exec SOCK_SEQPACKET connected to path; -1 with errno set on failure
// (EAGAIN: the listener's backlog is full).
int connectTo(const std::string& path);

}  // namespace kv::desk::detail
