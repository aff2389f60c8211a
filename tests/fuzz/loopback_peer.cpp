/*
 * Serves the fuzz targets from a detached thread that takes one loopback connection after another,
 * consumes the request, writes the answer bytes unchanged and drains the socket until the client
 * closes. The serving thread and the caller share State: setAnswer stores the bytes under the
 * mutex, and the server copies them once a connection is accepted, so the answer must be set
 * before the client connects.
 */
#include "loopback_peer.h"

#include "fuzz_check.h"

#include "platform/http/http.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket.hpp>

#include <mutex>
#include <thread>

namespace kvfuzz {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct LoopbackPeer::State {
    // Port 0 lets the system pick a free port, which port() reads back from the acceptor.
    explicit State(Mode mode)
        : mode(mode)
        , acceptor(context, {asio::ip::make_address("127.0.0.1"), 0})
    {
    }

    const Mode mode;
    asio::io_context context;
    tcp::acceptor acceptor;
    std::mutex mutex;
    std::string answer;

    std::string nextAnswer()
    {
        std::lock_guard lock(mutex);
        return answer;
    }

    void serve(tcp::socket socket)
    {
        boost::system::error_code ec;
        const std::string bytes = nextAnswer();
        if (mode == Mode::WebSocket) {
            boost::beast::websocket::stream<tcp::socket> ws(std::move(socket));
            ws.accept(ec);
            if (ec)
                return;
            // Taking the socket back from the WebSocket stream sends the bytes unframed, so the
            // input itself supplies the frame headers, valid or not.
            socket = std::move(ws.next_layer());
        } else {
            asio::streambuf head;
            asio::read_until(socket, head, "\r\n\r\n", ec);
            if (ec)
                return;
        }
        asio::write(socket, asio::buffer(bytes), ec);
        // Only the sending side closes: the client sees the end of the data but can still write.
        socket.shutdown(tcp::socket::shutdown_send, ec);
        // Until the client lets go, so that it reads everything before the connection goes.
        char sink[4096];
        while (!ec)
            socket.read_some(asio::buffer(sink), ec);
    }

    void run()
    {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket(context);
            acceptor.accept(socket, ec);
            if (ec)
                return;
            serve(std::move(socket));
        }
    }
};

LoopbackPeer::LoopbackPeer(Mode mode)
    : m_state(std::make_shared<State>(mode))
{
    // The thread holds its own reference to State, which therefore outlives the LoopbackPeer
    // object.
    std::thread([state = m_state] { state->run(); }).detach();
}

std::uint16_t LoopbackPeer::port() const
{
    return m_state->acceptor.local_endpoint().port();
}

kv::http::Session& loopbackSession()
{
    static const std::unique_ptr<kv::http::Session> session = [] {
        std::error_code ec;
        std::unique_ptr<kv::http::Session> made = kv::http::Session::open("fuzz", ec);
        FUZZ_CHECK(made != nullptr);
        const std::chrono::milliseconds limit(2000);
        made->setTimeouts({limit, limit, limit});
        return made;
    }();
    return *session;
}

void LoopbackPeer::setAnswer(std::string bytes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->answer = std::move(bytes);
}

}  // namespace kvfuzz
