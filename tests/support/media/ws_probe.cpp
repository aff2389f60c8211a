/*
 * Runs a WebSocket receive loop on a second thread, which queues messages under mutex_, while the
 * test's thread takes them off the front and sleeps on cv_ when there are none. A probe serves one
 * connection, because ended_ stays true once the loop has returned.
 */
#include "ws_probe.h"

namespace kvtest {

WsProbe::~WsProbe()
{
    close();
}

bool WsProbe::connect(const QString& url, std::string& error)
{
    if (!ws_.connect(url.toStdString(), error))
        return false;
    thread_ = std::thread([this] {
        ws_.receiveLoop([this](bool binary, kvcast::WsMessage message) {
            std::lock_guard lock(mutex_);
            const std::string_view bytes = kvcast::textOf(message);
            // QByteArray copies the bytes, as message is gone once this callback returns.
            messages_.push_back(Message{binary, QByteArray(bytes.data(), qsizetype(bytes.size()))});
            cv_.notify_all();
        });
        std::lock_guard lock(mutex_);
        ended_ = true;
        cv_.notify_all();
    });
    return true;
}

bool WsProbe::sendText(const QByteArray& text)
{
    std::string error;
    return ws_.sendText(text.toStdString(), error);
}

void WsProbe::close()
{
    // Closing comes before the join, which waits for receiveLoop to return.
    ws_.close();
    if (thread_.joinable())
        thread_.join();
}

std::optional<WsProbe::Message> WsProbe::next(const std::function<bool(const Message&)>& match,
                                              std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // Fixed once, so messages that do not match cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (!messages_.empty()) {
            Message m = std::move(messages_.front());
            messages_.pop_front();
            // match runs with mutex_ held, so it must not call next or waitEnded on this probe.
            if (match(m))
                return m;
        }
        if (ended_ || cv_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // A message may arrive just as the wait times out; it still gets its turn.
            if (messages_.empty())
                return std::nullopt;
        }
    }
}

std::optional<WsProbe::Message> WsProbe::nextText(std::chrono::milliseconds timeout)
{
    return next([](const Message& m) { return !m.binary && !m.bytes.isEmpty(); }, timeout);
}

std::optional<WsProbe::Message> WsProbe::nextBinary(std::chrono::milliseconds timeout)
{
    return next([](const Message& m) { return m.binary; }, timeout);
}

bool WsProbe::waitEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [this] { return ended_; });
}

}  // namespace kvtest
