// A peer on 127.0.0.1 for the fuzz targets of the HTTP client: each connection it takes has its
// request read (a WebSocket upgrade answered first when asked), then gets the bytes set for it as they
// stand, and is shut down for sending. It serves one connection at a time for as long as the process lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kv::http {
class Session;
}

namespace kvfuzz {

// The client session the targets share, with time-outs short enough for a peer that says nothing.
kv::http::Session& loopbackSession();

class LoopbackPeer {
public:
    enum class Mode { Raw, WebSocket };

    explicit LoopbackPeer(Mode mode);

    std::uint16_t port() const;
    // What the next connection is sent.
    void setAnswer(std::string bytes);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace kvfuzz
