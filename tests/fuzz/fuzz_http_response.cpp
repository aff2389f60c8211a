// The viewer's HTTP client reading any response a server may send (over a loopback connection): a
// request either fails with an error or has a status and a body no larger than what was sent.
#include "fuzz_check.h"
#include "loopback_peer.h"

#include "platform/http/http.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static kvfuzz::LoopbackPeer peer(kvfuzz::LoopbackPeer::Mode::Raw);
    kv::http::Session& session = kvfuzz::loopbackSession();

    kvfuzz::Input input(data, size);
    const bool post = input.byte() & 1;
    const std::string_view answer = input.rest();
    peer.setAnswer(std::string(answer));

    std::error_code ec;
    const auto connection = kv::http::Connection::open(session, "127.0.0.1", peer.port(), ec);
    FUZZ_CHECK(connection != nullptr);
    const auto request = kv::http::Request::open(*connection, post ? "POST" : "GET", "/fuzz", false, ec);
    FUZZ_CHECK(request != nullptr);
    if (request->send(post ? "a=1" : "", ec)) {
        FUZZ_CHECK(!ec);
        FUZZ_CHECK(request->status() >= 100 && request->status() <= 999);
        FUZZ_CHECK(request->body().size() <= answer.size());
    } else {
        FUZZ_CHECK(ec);
    }
    return 0;
}
