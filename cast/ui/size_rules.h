// How the cast window keeps its exact size: tracking limits, the correction while a corner is
// dragged, and the panel width a new client size stands for. Pure arithmetic over CastGeometry.
#pragma once

#include "cast/ui/cast_layout.h"

namespace kvcast {

// The window sizes for panel widths 260 and 520 in the current orientation.
struct TrackLimits {
    kv::win::Point minSize;
    kv::win::Point maxSize;
};
TrackLimits trackLimits(bool landscape);

// WM_SIZING: the panel width the proposed window rectangle asks for. Top and bottom edges go by the
// height, left and right edges by the width, corners by whichever side changed more against the
// current window size (the width on a tie).
int sizingPanelWidth(kv::win::WPARAM edge, const kv::win::Rect& proposed, kv::win::Point current, bool landscape);

// WM_SIZING: the proposed rectangle made exactly size, keeping the edges the user is not dragging
// (left for right-hand edges and corners, else right; top for bottom edges and corners, else bottom).
void fitSizingRect(kv::win::WPARAM edge, kv::win::Rect& rect, kv::win::Point size);

// WM_SIZE: the panel width a client size stands for (the width in portrait, the height in landscape).
int sizedPanelWidth(int clientWidth, int clientHeight, bool landscape);

}  // namespace kvcast
