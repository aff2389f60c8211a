// A window of the test process that records what it receives.
#pragma once

#include "platform/desk/desk.h"

#include <QString>

#include <vector>

struct TestWindow {
    explicit TestWindow(const QString& className, const QString& title = QString(), bool visible = true);
    ~TestWindow();
    // The registered callbacks hold this object's address, so a copy would record nothing itself
    // and would unregister the same handle a second time.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    kv::desk::Handle handle = 0;
    // Read at each delivery, so a test may set it after construction.
    std::int64_t answer = 1;
    std::vector<kv::desk::CopyData> copies;
    std::vector<kv::desk::PostedMessage> posts;
    std::vector<kv::desk::RaiseRequest> raises;
};

inline constexpr kv::desk::Tag kCastTag = 0x4B565043;
