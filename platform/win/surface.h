// A window's pixels: the surface WM_PAINT draws into, its invalid area, and a presenter's frame.
#pragma once

#include "platform/win/window_record.h"

namespace kv::win::detail {

// UI thread. Keeps the pixels that still fit, fills the rest with the class background and
// invalidates it (all of the client for CS_HREDRAW / CS_VREDRAW classes when that side changed).
void resizeSurface(const RecordPtr& record, int width, int height);
// Sends WM_PAINT when part of the window is invalid (UI thread).
void paintNow(const RecordPtr& record);
// Draws the presented frame onto the widget (its paint event), or the surface while there is none.
void showSurface(const RecordPtr& record, QWidget* widget, const QRegion& area);

}  // namespace kv::win::detail
