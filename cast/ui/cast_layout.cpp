/*
 * Computes where the parts of the cast window lie and what a point hits. setPanelWidth turns a
 * short side into the video size, computeLayout turns that size into rectangles, and the hit
 * functions look points up in them. A layout is a snapshot in client pixels, so it has to be
 * computed anew when the geometry changes.
 */
#include "cast/ui/cast_layout.h"

#include <algorithm>

namespace kvcast {

namespace win = kv::win;

void setPanelWidth(CastGeometry& geometry, int p)
{
    // & ~1 clears the lowest bit: 341 becomes 340, and the long side is then (16 x 340 + 4) / 9 =
    // 604, already even.
    p = std::clamp(p, kMinPanelWidth, kMaxPanelWidth) & ~1;
    const int longSide = ((16 * p + 4) / 9) & ~1;
    geometry.panelWidth = p;
    geometry.videoWidth = geometry.landscape ? longSide : p;
    geometry.videoHeight = geometry.landscape ? p : longSide;
}

win::Point castWindowSize(const CastGeometry& geometry)
{
    return {geometry.videoWidth + kSideColumnWidth, geometry.videoHeight + kTitleStripHeight};
}

win::Rect videoChildRect(const CastGeometry& geometry)
{
    return {5, 41, 5 + geometry.videoWidth - 7, 41 + geometry.videoHeight - 10};
}

namespace {

// Rows of the side buttons for a column whose content begins at c: five from the top and two from
// the bottom, squeezed in low windows, stacked from the top when the two groups would meet.
void layOutButtons(ChromeLayout& layout, int c)
{
    const int W = layout.videoWidth;
    const int H = layout.videoHeight;
    // e is the distance from one row to the next and d the gap inside it, so a button is e - d
    // high.
    int e = 54;
    int d = 16;
    if (H < c + 392) {
        // Seven rows of 54 plus 14 make the 392 of the test, so the row distance shrinks without a
        // jump. With H = 340 and c = 44, f is 282, e is 40 and d is 10, which leaves buttons 30
        // high.
        const int f = H - c - 14;
        e = f / 7;
        if (e < 28) {
            e = 28;
            d = 6;
        } else {
            d = std::max(f / 28, 2);
            // Keeps the buttons at least 22 high: e = 28 with d = 7 would leave 21, so d becomes
            // 6.
            if (e - d < 22)
                d = std::max(e - 22, 2);
        }
    }
    const int bottom = H + kTitleStripHeight - 4;
    // The upper group ends at c + 40 + 5e - d. With less than 6 pixels from there to the lower
    // group, all seven are stacked in rows of h, 2 pixels apart.
    if (bottom - 2 * e < c + 5 * e - d + 46) {
        const int h = std::max((H - c - 8) / 7, 24);
        for (int k = 0; k < kSideButtonCount; ++k)
            layout.buttons[k] = {W + 1, c + 40 + k * h, W + 49, c + 38 + (k + 1) * h};
        return;
    }
    for (int k = 0; k < 5; ++k)
        layout.buttons[k] = {W + 1, c + 40 + k * e, W + 49, c + 40 + (k + 1) * e - d};
    layout.buttons[5] = {W + 1, bottom - 2 * e, W + 49, bottom - e - d};
    layout.buttons[6] = {W + 1, bottom - e, W + 49, bottom - d};
}

}  // namespace

ChromeLayout computeLayout(const CastGeometry& geometry)
{
    ChromeLayout layout;
    const int W = geometry.videoWidth;
    const int H = geometry.videoHeight;
    const int c = geometry.landscape && H < 420 ? 44 : 52;
    layout.videoWidth = W;
    layout.videoHeight = H;
    layout.columnTop = c;
    layout.pin = {8, 0, 32, 36};
    // These hang on the right edge. For W = 340 the title ends at 204, the chips span 210 to 280
    // and 282 to 352, and the close button 354 to 390, the full window width.
    layout.title = {38, 0, W - 136, 36};
    layout.masterChip = {W - 130, 0, W - 60, 36};
    layout.syncChip = {W - 58, 0, W + 12, 36};
    layout.closeButton = {W + 14, 0, W + 50, 36};
    layout.sideColumn = {W, 36, W + 50, H + 36};
    layout.stats = statsBoxRect(W);
    // Ends above the first button, which begins at c + 40 in the normal rows: 76 against 84, or 86
    // against 92.
    layout.qualityChip = c == 44 ? win::Rect{W + 3, 58, W + 47, 76} : win::Rect{W + 3, 64, W + 47, 86};
    layOutButtons(layout, c);
    return layout;
}

win::Rect statsBoxRect(int videoWidth)
{
    return {videoWidth + 2, 41, videoWidth + 48, 61};
}

int chromePartAt(const ChromeLayout& layout, int x, int y)
{
    for (int k = 0; k < kSideButtonCount; ++k)
        if (layout.buttons[k].contains({x, y}))
            return k;
    return -1;
}

int hoverPartAt(const ChromeLayout& layout, int x, int y)
{
    if (const int button = chromePartAt(layout, x, y); button >= 0)
        return button;
    const win::Point p{x, y};
    if (layout.syncChip.contains(p))
        return kPartSyncChip;
    if (layout.masterChip.contains(p))
        return kPartMasterChip;
    if (layout.pin.contains(p))
        return kPartPin;
    if (layout.qualityChip.contains(p))
        return kPartQualityChip;
    if (layout.closeButton.contains(p))
        return kPartClose;
    return kPartNone;
}

win::LRESULT chromeHitTest(const ChromeLayout& layout, int x, int y)
{
    const win::Point p{x, y};
    // Controls are tested first because they overlap the zones below: the pin begins at x = 8,
    // inside the top-left handle, and controls in the strip would otherwise count as caption and
    // drag the window.
    for (const win::Rect* r :
         {&layout.closeButton, &layout.pin, &layout.masterChip, &layout.syncChip, &layout.qualityChip})
        if (r->contains(p))
            return win::HTCLIENT;
    if (chromePartAt(layout, x, y) >= 0)
        return win::HTCLIENT;
    const int W = layout.videoWidth;
    const int H = layout.videoHeight;
    const bool leftHandle = x >= 0 && x <= 11;
    if (leftHandle && y >= 0 && y <= 11)
        return win::HTTOPLEFT;
    if (y >= H + 24 && y <= H + 35) {
        if (leftHandle)
            return win::HTBOTTOMLEFT;
        if (x >= W + 38 && x <= W + 49)
            return win::HTBOTTOMRIGHT;
    }
    if (y >= 0 && y <= 35)
        return win::HTCAPTION;
    return win::HTCLIENT;
}

}  // namespace kvcast
