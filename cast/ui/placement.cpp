/*
 * Computes a window's cell in a grid of at least one column and one row.
 */
#include "cast/ui/placement.h"

#include <algorithm>

namespace kvcast {

namespace win = kv::win;

SlotPlacement placeBySlot(const win::Rect& work, win::Point size, int slot)
{
    constexpr int gap = 16;
    const int workWidth = work.width() < 2 ? 1 : work.width();
    const int workHeight = work.height() < 2 ? 1 : work.height();
    const int cols = std::max((workWidth - gap) / (size.x + gap), 1);
    const int rows = std::max((workHeight - gap) / (size.y + gap), 1);
    // Work area 1000 x 800 at the origin, windows 300 x 400: 3 columns, 1 row; slot 4 wraps to 1,
    // giving (332, 16).
    slot %= cols * rows;
    const int x0 = work.left + (size.x + gap) * (slot % cols);
    const int y0 = work.top + (size.y + gap) * (slot / cols);
    int x = x0 + size.x + gap > work.right ? work.right - size.x : x0 + gap;
    int y = y0 + size.y + gap > work.bottom ? work.bottom - size.y : y0 + gap;
    // An oversized window keeps its top-left corner in view.
    x = std::max(x, work.left);
    y = std::max(y, work.top);
    return {{x, y}, slot};
}

}  // namespace kvcast
