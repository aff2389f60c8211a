// Geometry of the cast window: the 9:16 video area, the title strip above it, the side column to its
// right, and the rectangles that hit testing, hover and painting share. Pure arithmetic, no window
// calls, so every number can be checked in a table.
#pragma once

#include "platform/win/win.h"

#include <array>

namespace kvcast {

constexpr int kTitleStripHeight = 36;
constexpr int kSideColumnWidth = 50;
constexpr int kMinPanelWidth = 260;
constexpr int kMaxPanelWidth = 520;
constexpr int kInitialPanelWidth = 340;
constexpr int kSideButtonCount = 7;

// The video area. The window is always videoWidth + 50 by videoHeight + 36.
struct CastGeometry {
    bool landscape = false;
    int panelWidth = kInitialPanelWidth;  // the short side, even
    int videoWidth = 340;
    int videoHeight = 604;
    friend bool operator==(const CastGeometry&, const CastGeometry&) = default;
};

// Clamps p to 260..520, rounds it down to even and derives the long side ((16p + 4) / 9, even); the
// orientation decides which axis gets which side.
void setPanelWidth(CastGeometry& geometry, int p);

// The window (and client) size for the geometry.
kv::win::Point castWindowSize(const CastGeometry& geometry);

// Where the video child lies in the client: (5, 41) with the size (W - 7) x (H - 10).
kv::win::Rect videoChildRect(const CastGeometry& geometry);

// Hover codes of the chrome: 0 to 6 are the side buttons.
constexpr int kPartNone = -1;
constexpr int kPartSyncChip = -6;
constexpr int kPartMasterChip = -7;
constexpr int kPartPin = -11;
constexpr int kPartClose = -12;
constexpr int kPartQualityChip = -13;

struct ChromeLayout {
    int videoWidth = 0;
    int videoHeight = 0;
    int columnTop = 0;  // c: where the side column's content begins (44 or 52)
    kv::win::Rect pin;
    kv::win::Rect title;
    kv::win::Rect masterChip;
    kv::win::Rect syncChip;
    kv::win::Rect closeButton;
    kv::win::Rect sideColumn;
    kv::win::Rect stats;
    kv::win::Rect qualityChip;
    std::array<kv::win::Rect, kSideButtonCount> buttons;

    friend bool operator==(const ChromeLayout&, const ChromeLayout&) = default;
};

ChromeLayout computeLayout(const CastGeometry& geometry);
// The statistics box of a video area W wide.
kv::win::Rect statsBoxRect(int videoWidth);

// The side button (0 to 6) under a client point, or -1.
int chromePartAt(const ChromeLayout& layout, int x, int y);

// The hover code under a client point: side buttons first, then sync chip, master chip, pin, quality
// chip and close button.
int hoverPartAt(const ChromeLayout& layout, int x, int y);

// WM_NCHITTEST for a client point: HTCLIENT on the chrome's controls, three 12-pixel corner handles
// (no edge handles; the close button covers the top-right corner), HTCAPTION on the rest of the
// title strip, HTCLIENT elsewhere.
kv::win::LRESULT chromeHitTest(const ChromeLayout& layout, int x, int y);

}  // namespace kvcast
