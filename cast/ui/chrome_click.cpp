/*
 * Turns a left press into the action of the chrome part under it. handleChromeClick checks the
 * strip's parts one after another and hands the rest to chromePartAt, whose button number goes to
 * runSideButton to open a menu, turn the window, paste or send a device command. Both read the
 * rectangles from the shared window state, so a press is matched against the layout held there at
 * that moment.
 */
#include "cast/ui/chrome_click.h"

#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "cast/session/device_commands.h"
#include "cast/session/group_sync.h"
#include "cast/ui/app_commands.h"
#include "cast/ui/cast_commands.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/dark_menu.h"
#include "cast/ui/shell_offer.h"

namespace kvcast {

namespace win = kv::win;

namespace {

// Menus open beside the part that opened them.
void menuBeside(win::Hwnd window, const win::Rect& part, const std::vector<MenuItem>& items)
{
    showDarkMenu(window, part.right + 2, part.top, items);
}

void togglePin(win::Hwnd window)
{
    CastWindowState& state = castWindowState();
    state.topmost = !state.topmost;
    // The two flags NOMOVE and NOSIZE make Windows ignore the four zeros, so only the stacking
    // order changes, and NOACTIVATE leaves the focus where it was.
    win::setWindowPos(window, state.topmost ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    invalidateChrome(window);
}

// The window turns, and the device with it: this device only, never the group.
void rotate(win::Hwnd window)
{
    rotateCastWindow(window);
    // Read after the turn, so landscape is already the new state: a portrait window that has just
    // become landscape sends "unlock_orientation".
    sendDeviceCommand(castConfigCopy(),
                      castWindowState().geometry.landscape ? "unlock_orientation" : "lock_orientation");
}

}  // namespace

bool handleChromeClick(win::Hwnd window, int x, int y)
{
    const ChromeLayout& layout = castWindowState().layout;
    const win::Point p{x, y};
    if (layout.closeButton.contains(p)) {
        win::destroyWindow(window);
    } else if (layout.pin.contains(p)) {
        togglePin(window);
    } else if (layout.qualityChip.contains(p)) {
        menuBeside(window, layout.qualityChip, qualityMenu(castChromeStatus().qualityLevel));
    } else if (layout.syncChip.contains(p)) {
        const bool want = !groupSyncFlag();
        logEvent("sync chip click want=%d", want ? 1 : 0);
        requestGroupSync(want);
    } else if (layout.masterChip.contains(p)) {
        // The press still counts as taken, so it does not fall through to default processing and
        // start dragging the window.
        logEvent("master chip click ignored");
    } else if (const int button = chromePartAt(layout, x, y); button >= 0) {
        // The part number doubles as the index into layout.buttons, 0 to 6.
        runSideButton(window, button);
    } else {
        return false;
    }
    return true;
}

void runSideButton(win::Hwnd window, int index)
{
    const ChromeLayout& layout = castWindowState().layout;
    switch (index) {
    case 0:
        menuBeside(window, layout.buttons[0], deviceMenu());
        break;
    case 1:
        menuBeside(window, layout.buttons[1], appsMenu());
        break;
    case 2:
        menuBeside(window, layout.buttons[2], switchMenu());
        break;
    case 3:
        rotate(window);
        break;
    case 4:
        pasteFromClipboard(window);
        break;
    case 5:
        runDeviceCommand("home", true);
        break;
    case 6:
        runDeviceCommand("two_home", true);
        break;
    default:
        break;
    }
}

}  // namespace kvcast
