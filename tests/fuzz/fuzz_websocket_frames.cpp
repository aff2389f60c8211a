// The viewer's WebSocket client reading any frames a server may send after the upgrade (over a
// loopback connection), whole messages (within a size limit or not) or parts into a small buffer:
// every part has a type that fits the message it belongs to, no message passes its limit, no more
// bytes arrive than were sent, and a close ends the conversation.
#include "fuzz_check.h"
#include "loopback_peer.h"

#include "platform/http/http.h"

#include <array>
#include <vector>

using kv::http::WsBufferType;

namespace {

bool isBinary(WsBufferType type)
{
    return type == WsBufferType::BinaryMessage || type == WsBufferType::BinaryFragment;
}

bool isText(WsBufferType type)
{
    return type == WsBufferType::Utf8Message || type == WsBufferType::Utf8Fragment;
}

bool isFragment(WsBufferType type)
{
    return type == WsBufferType::BinaryFragment || type == WsBufferType::Utf8Fragment;
}

void readMessages(kv::http::WebSocket& socket, std::size_t sent, std::size_t limit)
{
    std::size_t received = 0;
    std::error_code ec;
    std::vector<std::uint8_t> message;
    WsBufferType type;
    while (socket.receiveMessage(message, limit, type, ec)) {
        FUZZ_CHECK(type == WsBufferType::BinaryMessage || type == WsBufferType::Utf8Message
                   || type == WsBufferType::Close);
        FUZZ_CHECK(limit == 0 || message.size() <= limit);
        received += message.size();
        FUZZ_CHECK(received <= sent);
        if (type == WsBufferType::Close) {
            FUZZ_CHECK(message.empty());
            return;
        }
    }
    FUZZ_CHECK(ec);
}

void readParts(kv::http::WebSocket& socket, std::size_t sent, std::size_t bufferSize)
{
    std::size_t received = 0;
    std::error_code ec;
    std::array<char, 64> buffer;
    std::size_t got = 0;
    WsBufferType type;
    bool inMessage = false;
    bool binaryMessage = false;
    while (socket.receive(std::span<char>(buffer.data(), bufferSize), got, type, ec)) {
        FUZZ_CHECK(got <= bufferSize);
        received += got;
        FUZZ_CHECK(received <= sent);
        if (type == WsBufferType::Close) {
            FUZZ_CHECK(got == 0);
            return;
        }
        // The parts of one message keep its type.
        if (inMessage)
            FUZZ_CHECK(binaryMessage ? isBinary(type) : isText(type));
        inMessage = isFragment(type);
        binaryMessage = isBinary(type);
    }
    FUZZ_CHECK(ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static kvfuzz::LoopbackPeer peer(kvfuzz::LoopbackPeer::Mode::WebSocket);
    kv::http::Session& session = kvfuzz::loopbackSession();

    kvfuzz::Input input(data, size);
    // Parts into a buffer of 1..64 bytes, or whole messages (0) of any length or at most 16, 256 or 4096 bytes.
    const std::uint8_t shape = input.byte();
    const std::size_t bufferSize = shape % 65;
    constexpr std::size_t kWholeLimits[] = {0, 16, 256, 4096};
    const std::size_t limit = kWholeLimits[shape / 65];
    const std::string_view frames = input.rest();
    peer.setAnswer(std::string(frames));

    std::error_code ec;
    const auto connection = kv::http::Connection::open(session, "127.0.0.1", peer.port(), ec);
    FUZZ_CHECK(connection != nullptr);
    const auto request = kv::http::Request::open(*connection, "GET", "/media", false, ec);
    FUZZ_CHECK(request != nullptr);
    request->setWebSocketUpgrade();
    FUZZ_CHECK(request->send("", ec) && request->status() == 101);
    const auto socket = kv::http::WebSocket::completeUpgrade(*request, ec);
    FUZZ_CHECK(socket != nullptr);
    if (bufferSize == 0)
        readMessages(*socket, frames.size(), limit);
    else
        readParts(*socket, frames.size(), bufferSize);
    return 0;
}
