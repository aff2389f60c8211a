// A WebSocket client for tests: the viewer's WsConnection with its receive loop on a thread of its
// own, collecting every message so that a test can wait for the ones it expects.
#pragma once

#include "cast/net/ws_connection.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kvtest {

class WsProbe {
public:
    struct Message {
        bool binary = false;
        QByteArray bytes;
    };

    WsProbe() = default;
    ~WsProbe();

    bool connect(const QString& url, std::string& error);
    bool sendText(const QByteArray& text);
    void close();

    // The next message that matches, waiting up to the time-out; messages before it are consumed.
    std::optional<Message> next(const std::function<bool(const Message&)>& match,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<Message> nextText(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<Message> nextBinary(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The receive loop has ended (the peer closed or the connection dropped).
    bool waitEnded(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    kvcast::WsConnection ws_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Message> messages_;
    bool ended_ = false;
};

}  // namespace kvtest
