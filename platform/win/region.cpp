/*
 * Builds regions as lists of rectangles, from a plain rectangle or from a rounded one scanned row
 * by row. An empty input gives a region with no rectangles.
 */
#include "platform/win/win.h"

#include <algorithm>
#include <cmath>

namespace kv::win {

Region rectRegion(const Rect& r)
{
    Region region;
    if (!r.isEmpty())
        region.rects.push_back(r);
    return region;
}

Region roundRectRegion(int left, int top, int right, int bottom, int ellipseW, int ellipseH)
{
    Region region;
    right -= 1;
    bottom -= 1;
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0)
        return region;
    const double rx = std::clamp(ellipseW, 0, width) / 2.0;
    const double ry = std::clamp(ellipseH, 0, height) / 2.0;
    for (int row = 0; row < height; ++row) {
        // Distance of the row's centre into the corner band, measured from the ellipse centre.
        const double centre = row + 0.5;
        double dy = 0;
        if (centre < ry)
            dy = ry - centre;
        else if (centre > height - ry)
            dy = centre - (height - ry);
        int inset = 0;
        if (dy > 0 && rx > 0 && ry > 0) {
            const double t = std::min(1.0, dy / ry);
            // The ellipse equation gives the cut at each side. For (0, 0, 11, 11) with a 4 x 4
            // ellipse, row 0 has dy 1.5 and t 0.75, so the inset rounds from 0.68 to 1 and the
            // span is 1 to 9.
            inset = static_cast<int>(std::lround(rx - rx * std::sqrt(1.0 - t * t)));
        }
        const Rect span{left + inset, top + row, right - inset, top + row + 1};
        if (span.isEmpty())
            continue;
        if (!region.rects.empty()) {
            Rect& last = region.rects.back();
            // Rows with equal sides extend the previous rectangle, so the straight middle part
            // stays a single one.
            if (last.left == span.left && last.right == span.right && last.bottom == span.top) {
                last.bottom = span.bottom;
                continue;
            }
        }
        region.rects.push_back(span);
    }
    return region;
}

}  // namespace kv::win
