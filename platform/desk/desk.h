// The desktop: top-level windows of every program of this user, found by class and title across
// processes, and the messages they exchange (posted private messages, synchronous copy-data, raise
// requests).
//
// Every top-level window registers here and takes its handle from here. The directory
// ($KV_DESK_DIR, else $XDG_RUNTIME_DIR/kvpc-desk, mode 0700) holds one entry per window and one
// socket per process; a message addressed to a handle reaches the process that owns it and is
// delivered to that window's callbacks on the process's delivery thread.
//
// Delivery thread: the thread that calls attachEventLoop() (Qt: a socket notifier on that thread's
// event loop), or, for a loop of its own, the thread that polls pollFd() and calls dispatchPending().
// Callbacks run only there. All other functions may be called from any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv::desk {

// A top-level window. Never 0 for a window; prints as an unsigned decimal (the shell passes
// "--shell-hwnd <decimal>"). Unique across the processes of the desktop.
using Handle = std::uint64_t;

// The tag a copy-data block carries (Windows' COPYDATASTRUCT::dwData).
using Tag = std::uint64_t;

// Who sent a message, as the kernel reports the socket peer (never taken from the message itself).
// Messages from another user are dropped before any callback runs.
struct Sender {
    pid_t pid = 0;
    uid_t uid = 0;
};

struct WindowInfo {
    Handle handle = 0;
    std::string className;
    std::string title;  // UTF-8
    pid_t pid = 0;
    uid_t uid = 0;  // owner of the entry
    bool visible = false;
    Handle owner = 0;  // the owning window, 0 when not owned
    pid_t shellPid = 0;  // the shell process the window's program was started for, 0 for none
};

// PostMessage: asynchronous, no answer.
struct PostedMessage {
    Handle to = 0;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    Sender sender;
};

// WM_COPYDATA: synchronous; the callback's return value goes back to the sender.
struct CopyData {
    Handle to = 0;
    // The sending window (WM_COPYDATA's wParam) or 0. When non-zero it is verified to belong to
    // the sending process; a message naming another process's window is refused.
    Handle from = 0;
    Tag tag = 0;
    std::string bytes;
    Sender sender;
};

// What a raise request asks of the owner (ShowWindow SW_RESTORE / SW_SHOW, BringWindowToTop,
// SetForegroundWindow). The owner applies them to its own window.
enum RaiseFlag : std::uint32_t {
    RaiseRestore = 1u << 0,
    RaiseShow = 1u << 1,
    RaiseToTop = 1u << 2,
    RaiseForeground = 1u << 3,
};

struct RaiseRequest {
    Handle to = 0;
    std::uint32_t flags = 0;  // RaiseFlag bits
    Sender sender;
};

// The window's side of the desktop. Any member may be empty: a posted message or raise request
// without a callback is dropped, a copy-data without one answers 0 (the default window procedure).
struct WindowCallbacks {
    std::function<void(const PostedMessage&)> posted;
    std::function<std::int64_t(const CopyData&)> copyData;
    std::function<void(const RaiseRequest&)> raise;
};

struct WindowSpec {
    std::string className;
    std::string title;
    bool visible = false;
    Handle owner = 0;
    pid_t shellPid = 0;  // published with the entry (a window property on Windows)
};

// ---- This process's windows ------------------------------------------------------------------

// Publishes a top-level window; returns its handle, or 0 when the desktop cannot be used (logged).
Handle registerWindow(const WindowSpec& spec, WindowCallbacks callbacks);
// Removes the window's entry; messages still on their way to it are dropped.
void unregisterWindow(Handle window);
// Only for windows of this process; false for any other handle.
bool setTitle(Handle window, const std::string& title);
bool setVisible(Handle window, bool visible);

// ---- Any window of the desktop ---------------------------------------------------------------

// Live top-level windows in creation order. Entries of dead processes read as gone (and are removed).
std::vector<WindowInfo> windows();
// The first window, in creation order, whose class and title equal the given ones; an absent
// criterion matches every window (FindWindow with NULL).
Handle findWindow(const std::optional<std::string>& className, const std::optional<std::string>& title);
std::optional<WindowInfo> windowInfo(Handle window);
bool isWindow(Handle window);
pid_t windowPid(Handle window);  // 0 when not a window
std::optional<std::string> windowTitle(Handle window);
bool isVisible(Handle window);

// ---- Messages --------------------------------------------------------------------------------

// Asynchronous; FIFO per receiver for the messages of one sender. False when the handle is not a
// window or the receiver's queue is full (the message is dropped and a warning logged). A window
// of this process queues up to 10000 messages; one of another process holds what its socket
// holds (some hundreds) while that process does not read.
bool post(Handle to, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

inline constexpr std::chrono::milliseconds kDefaultSendTimeout{5000};

// Synchronous: returns the receiver's answer, or nothing when it was not taken (no such window,
// refused, or no answer within the time-out; a time-out is logged). While it waits on the delivery
// thread it keeps serving copy-data sent to this process's windows, so two processes sending to
// each other at the same moment never deadlock; posted messages wait for the next dispatch.
std::optional<std::int64_t> sendCopyData(Handle from, Handle to, Tag tag, const std::string& bytes,
                                         std::chrono::milliseconds timeout = kDefaultSendTimeout);

// Asks the owner of the window to raise it; its raise callback does the work and the request is
// recorded in raiseLog(). False when the handle is not a window.
bool requestRaise(Handle window, std::uint32_t flags);

// The newest raise requests delivered on this desktop (some hundreds at least), oldest first, as the
// receiving processes recorded them.
struct RaiseRecord {
    Handle window = 0;
    std::uint32_t flags = 0;
    pid_t senderPid = 0;
    pid_t ownerPid = 0;
};
std::vector<RaiseRecord> raiseLog();

// ---- Delivery --------------------------------------------------------------------------------

// Delivers this process's messages from the current thread's Qt event loop.
void attachEventLoop();
// For a loop of its own: readable while messages wait; dispatchPending() delivers them.
int pollFd();
void dispatchPending();

// The desktop directory in use (created on first use).
std::string directory();

}  // namespace kv::desk
