// The shell's relay states acted on off the window thread: closing a connected relay waits for the
// server's close (up to a couple of seconds), and the shell's synchronous send must be answered at
// once. States are taken in the order they arrived: a room ends the relay in use and connects to it
// (the same room included); off ends the relay.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace kvcast {

class CastSessions;

class RelayHandover {
public:
    explicit RelayHandover(CastSessions& sessions);
    ~RelayHandover();  // stop()
    RelayHandover(const RelayHandover&) = delete;
    RelayHandover& operator=(const RelayHandover&) = delete;

    // Any thread. An empty URL or id means off.
    void push(std::string relayUrl, std::string relayId);
    // Finishes the state in hand, drops the rest and joins the thread.
    void stop();

private:
    struct Room {
        std::string url;
        std::string id;
    };
    void run();

    CastSessions& m_sessions;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Room> m_pending;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kvcast
