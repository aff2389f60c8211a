// What the window system knows of one window of this process.
#pragma once

#include "platform/win/win.h"

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kv::win::detail {

class HostWidget;

struct WindowRecord {
    Hwnd handle = 0;
    std::string className;
    WndProc proc;
    UINT classStyle = 0;
    ClassBackground background = ClassBackground::None;
    UINT style = 0;
    UINT exStyle = 0;
    Hwnd parent = 0;  // child windows
    Hwnd owner = 0;  // top-level windows
    int id = 0;
    bool onDesk = false;

    // UI thread only.
    QPointer<QWidget> widget;  // a HostWidget, or the Qt widget of a standard control
    HostWidget* host = nullptr;  // set for windows of registered classes
    Rect rect;  // client rectangle: screen (top-level) or parent client coordinates
    std::atomic<bool> visible{false};
    std::atomic<bool> topmost{false};
    bool trackingLeave = false;
    // Top-level windows: rectangles this layer asked the window system for, oldest first. The window
    // system's answers may arrive late; one that matches is an echo, anything else comes from outside.
    std::vector<Rect> requestedRects;
    bool requestingRect = false;  // the widget's own events during the request are no news
    bool destroying = false;
    std::atomic<std::intptr_t> userData{0};
    QImage surface;  // the window's pixels, kept between paints
    std::unique_ptr<Canvas> paintCanvas;
    QRegion m_paintArea;  // what the open paint may draw: the part of the widget shown again after it

    // Any thread, under `lock`.
    mutable std::mutex lock;
    std::string title;
    QRegion invalid;
    bool eraseRequested = false;
    bool paintQueued = false;
    QImage presented;
    bool presentQueued = false;

    bool isChild() const { return (style & WS_CHILD) != 0; }
};

using RecordPtr = std::shared_ptr<WindowRecord>;

// Any thread.
RecordPtr findRecord(Hwnd window);
void addRecord(RecordPtr record);
void removeRecord(Hwnd window);
// Windows of this process in creation order.
std::vector<RecordPtr> allRecords();
// Child windows of `parent`, or top-level windows owned by `owner`.
std::vector<RecordPtr> childrenOf(Hwnd parent);
std::vector<RecordPtr> ownedBy(Hwnd owner);
// Child windows take handles of this process that no desktop handle can equal.
Hwnd allocateChildHandle();

}  // namespace kv::win::detail
