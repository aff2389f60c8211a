/*
 * Converts between window sizes and the panel width that determines them, for both orientations.
 * sizingPanelWidth reads a width from the dragged rectangle without clamping it, and fitSizingRect
 * forces the rectangle to a given size.
 */
#include "cast/ui/size_rules.h"

#include <cstdlib>

namespace kvcast {

namespace win = kv::win;

TrackLimits trackLimits(bool landscape)
{
    CastGeometry smallest{.landscape = landscape};
    setPanelWidth(smallest, kMinPanelWidth);
    CastGeometry largest{.landscape = landscape};
    setPanelWidth(largest, kMaxPanelWidth);
    return {castWindowSize(smallest), castWindowSize(largest)};
}

int sizingPanelWidth(win::WPARAM edge, const win::Rect& proposed, win::Point current, bool landscape)
{
    const int width = proposed.width();
    const int height = proposed.height();
    // In portrait the height is turned back into a width: 956 gives (9 * 956 - 316) / 16 = 518,
    // with fractions cut off.
    const int fromHeight = landscape ? height - kTitleStripHeight : (9 * height - 316) / 16;
    const int fromWidth = landscape ? (9 * width - 442) / 16 : width - kSideColumnWidth;
    switch (edge) {
    case win::WMSZ_TOP:
    case win::WMSZ_BOTTOM:
        return fromHeight;
    case win::WMSZ_LEFT:
    case win::WMSZ_RIGHT:
        return fromWidth;
    default:
        // A corner drag that changes the width by 30 and the height by -40 goes by the height.
        return std::abs(width - current.x) >= std::abs(height - current.y) ? fromWidth : fromHeight;
    }
}

void fitSizingRect(win::WPARAM edge, win::Rect& rect, win::Point size)
{
    const bool rightHand = edge == win::WMSZ_RIGHT || edge == win::WMSZ_TOPRIGHT || edge == win::WMSZ_BOTTOMRIGHT;
    const bool bottom = edge == win::WMSZ_BOTTOM || edge == win::WMSZ_BOTTOMLEFT || edge == win::WMSZ_BOTTOMRIGHT;
    // A plain top or bottom drag takes the else branch too, so the right edge stays and the width
    // changes on the left.
    if (rightHand)
        rect.right = rect.left + size.x;
    else
        rect.left = rect.right - size.x;
    if (bottom)
        rect.bottom = rect.top + size.y;
    else
        rect.top = rect.bottom - size.y;
}

int sizedPanelWidth(int clientWidth, int clientHeight, bool landscape)
{
    return landscape ? clientHeight - kTitleStripHeight : clientWidth - kSideColumnWidth;
}

}  // namespace kvcast
