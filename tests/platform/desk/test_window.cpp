/*
 * Registers a desk window whose callbacks append each delivery to this object's vectors and answer
 * copy-data with its current answer field; destruction unregisters the window again.
 */
#include "test_window.h"

TestWindow::TestWindow(const QString& className, const QString& title, bool visible)
{
    kv::desk::WindowCallbacks callbacks;
    callbacks.posted = [this](const kv::desk::PostedMessage& message) { posts.push_back(message); };
    callbacks.copyData = [this](const kv::desk::CopyData& copy) {
        copies.push_back(copy);
        return answer;
    };
    callbacks.raise = [this](const kv::desk::RaiseRequest& request) { raises.push_back(request); };
    handle = kv::desk::registerWindow({className.toStdString(), title.toStdString(), visible, 0}, callbacks);
}

TestWindow::~TestWindow()
{
    kv::desk::unregisterWindow(handle);
}
