// Window rectangles: applying them synchronously, as SetWindowPos does.
#pragma once

#include "platform/win/window_record.h"

namespace kv::win::detail {

// The client rectangle in screen coordinates.
Rect screenRect(const RecordPtr& record);
// Gives the window a new client rectangle (screen coordinates for top-level windows, parent client
// coordinates for children) and sends WM_WINDOWPOSCHANGED, then WM_MOVE / WM_SIZE for what changed.
// `fromPlatform`: the window manager already applied it.
void applyRect(const RecordPtr& record, const Rect& rect, bool fromPlatform);
// A top-level window's rectangle as the window system now has it: an echo of an earlier request
// changes nothing; a change from outside (the window manager resized, maximised or moved it) is
// applied as the layer's own would be.
void platformRect(const RecordPtr& record, const Rect& rect);
// Gives the window manager the procedure's tracking limits (WM_GETMINMAXINFO) as size hints.
void updateSizeHints(const RecordPtr& record);
void setTopmostFlag(const RecordPtr& record, bool topmost);

}  // namespace kv::win::detail
