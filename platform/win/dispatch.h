// Handing messages to window procedures on the UI thread.
#pragma once

#include "platform/win/window_record.h"

class QEventLoop;

namespace kv::win::detail {

// Sent messages: straight to the procedure (UI thread).
LRESULT callProc(const RecordPtr& record, UINT message, WPARAM wParam, LPARAM lParam);
// Queued messages (posted, timer, mouse, key): the innermost loop's filter sees them first. False
// when the filter swallowed the message or the window is gone.
bool dispatchQueued(const Msg& msg, LRESULT* result = nullptr);
// Nested loops waiting for this window end.
void noteWindowGone(Hwnd window);
// Runs loop as a nested loop (UI thread) that also ends when `until` is destroyed (0: never) or quit
// is posted; the filter as runModalLoop's. False, without running, when a quit is pending; false too
// when one came meanwhile.
bool runNestedLoop(QEventLoop& loop, Hwnd until, const MessageFilter& filter = {});
// A quit was posted and no loop has run since (UI thread).
bool quitPending();

// Names the process that sent the message a procedure handles while the scope lasts (UI thread;
// scopes nest). Without one, messages count as this process's own.
class SenderScope {
public:
    explicit SenderScope(std::uint32_t pid);
    ~SenderScope();
    SenderScope(const SenderScope&) = delete;
    SenderScope& operator=(const SenderScope&) = delete;

private:
    std::uint32_t previous_;
};

}  // namespace kv::win::detail
