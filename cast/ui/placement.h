// Where a new cast window goes: a grid of windows 16 pixels apart over the work area, filled row by
// row by slot number and starting again at the top-left once the grid is full. Pure arithmetic.
#pragma once

#include "platform/win/win.h"

namespace kvcast {

struct SlotPlacement {
    kv::win::Point position;
    int slot = 0;  // the slot used, after wrapping
};

// slot must not be negative (the caller counts the open windows for a negative --slot).
SlotPlacement placeBySlot(const kv::win::Rect& workArea, kv::win::Point windowSize, int slot);

}  // namespace kvcast
