// Window rectangles: applying them synchronously, as SetWindowPos does.
#pragma once

#include "platform/win/window_record.h"

namespace kv::win::detail {

// The client rectangle in screen coordinates.
Rect screenRect(const RecordPtr& record);
// Gives the window a new client rectangle (screen coordinates for top-level windows, parent client
// coordinates for children) and sends WM_MOVE / WM_SIZE for what changed. `fromPlatform`: the
// window manager already applied it.
void applyRect(const RecordPtr& record, const Rect& rect, bool fromPlatform);
void setTopmostFlag(const RecordPtr& record, bool topmost);

}  // namespace kv::win::detail
