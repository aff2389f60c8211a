// The cast viewer's main window ("KvPcCast"): a borderless window of its own drawing with the title
// strip, the side column and the video child ("KvCastVideo"), sized and rotated by the rules of
// size_rules.h and placed by slot.
//
// Threads: everything here belongs to the UI thread except castVideoChild, invalidateChrome and
// invalidateChromeStats, which any thread may call.
#pragma once

#include "cast/ui/cast_layout.h"
#include "cast/ui/chrome_paint.h"
#include "platform/video/video.h"
#include "platform/win/win.h"

#include <functional>
#include <string>

namespace kvcast {

// What the rest of the viewer adds to the main window.
struct CastWindowHooks {
    // Every message the window does not handle itself (start, fatal, command, copy-data and private
    // messages). WM_CREATE (once the video child exists) and WM_DESTROY are passed on here too: the
    // shell link announces the window and seeds its peers on create, the start-up ends the loop on
    // destroy. Empty: defWindowProc.
    kv::win::WndProc otherMessages;
    // The chrome click dispatch for left presses in the client area and on the caption (client
    // point); true when it took the press. A press it does not take gets default processing, so the
    // caption drags the window.
    std::function<bool(kv::win::Hwnd window, int x, int y)> chromeClick;
    // What painting shows that other parts own, read at each paint (default: nothing yet).
    std::function<ChromeStatus()> status;
    // The presenter's new output: the video child's client size (each side at least 2) and whether
    // the video area is turned to landscape; called on every geometry change.
    std::function<void(int width, int height, bool landscape)> videoGeometry;
};

// Registers "KvCastVideo" and "KvPcCast" (with a drop shadow), both on the black brush. False when
// either cannot be registered (also when they already are).
bool registerCastWindowClasses(CastWindowHooks hooks);

// The main window at the initial geometry (340 x 604 video, portrait), titled "iPhone(<deviceId>)",
// placed by slot, shown and brought to the foreground; 0 when it cannot be created.
kv::win::Hwnd createCastWindow(const std::string& deviceId);

// The window procedure of "KvPcCast".
kv::win::LRESULT castWndProc(kv::win::Hwnd window, kv::win::UINT message, kv::win::WPARAM wParam,
                             kv::win::LPARAM lParam);

// What the chrome shows of the other parts at this moment (the status hook; defaults without one).
ChromeStatus castChromeStatus();

// Process-wide window state.
struct CastWindowState {
    CastGeometry geometry;
    ChromeLayout layout;
    bool topmost = false;
    int hoverPart = kPartNone;
    bool resizeGuard = false;  // set while the window resizes itself: its own WM_SIZE is ignored
    std::string deviceId;  // the title's device; a device switch changes it
};
CastWindowState& castWindowState();

// Places the window by the --slot option (a negative slot: the number of other visible cast
// windows) on the work area of its screen, sets its region and logs the placement.
void placeCastWindow(kv::win::Hwnd window);

// Turns the video area between portrait and landscape: the short side stays, the window is resized,
// laid out again and the presenter told. The device's orientation command is the caller's.
void rotateCastWindow(kv::win::Hwnd window);

// Moves the video child to its rectangle when that changed since the last move.
void moveVideoChild();

// The window names another device: its title "iPhone(<id>)" and the painted title strip.
void showCastDevice(kv::win::Hwnd window, const std::string& deviceId);

// Invalidates the title strip and the side column (not the video child), without erasing.
void invalidateChrome(kv::win::Hwnd window);
// Invalidates the statistics box alone, without erasing: what a new frame gap changes.
void invalidateChromeStats(kv::win::Hwnd window);

// The video child of the cast window, 0 before it exists or after it is gone.
kv::win::Hwnd castVideoChild();

// The presenter's surface over the video child; null before the window exists. It stays valid
// until the next cast window is created (the decode thread may outlive the window).
kv::video::VideoSurface* castVideoSurface();

}  // namespace kvcast
