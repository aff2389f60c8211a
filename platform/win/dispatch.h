// Handing messages to window procedures on the UI thread.
#pragma once

#include "platform/win/window_record.h"

namespace kv::win::detail {

// Sent messages: straight to the procedure (UI thread).
LRESULT callProc(const RecordPtr& record, UINT message, WPARAM wParam, LPARAM lParam);
// Queued messages (posted, timer, mouse, key): the innermost loop's filter sees them first. False
// when the filter swallowed the message or the window is gone.
bool dispatchQueued(const Msg& msg, LRESULT* result = nullptr);
// Nested loops waiting for this window end.
void noteWindowGone(Hwnd window);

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
