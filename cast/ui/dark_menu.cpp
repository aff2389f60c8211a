/*
 * Shows a popup menu in its own window and returns the id of the picked item, or 0 for none.
 * showDarkMenu fills the shared menu state, creates the window and stays in a modal loop until
 * that window is gone; meanwhile menuProc paints from that state and records hover and choice in
 * it. Sizing, painting and hit testing walk the items with the same band heights and must stay in
 * step. The choice is also posted to the owner as WM_COMMAND.
 */
#include "cast/ui/dark_menu.h"

#include <algorithm>

namespace kvcast {

namespace win = kv::win;

namespace {

constexpr int kItemHeight = 40;
constexpr int kSeparatorHeight = 9;
constexpr int kFirstItemTop = 8;
constexpr win::Argb kBackground = 0xFF1E2530;
constexpr win::Argb kBorder = 0xFF303640;
constexpr win::Argb kHoverBand = 0xFF2A3444;
constexpr win::Argb kText = 0xFFDCBE82;
constexpr win::Argb kHighlight = 0xFFF2C660;
constexpr win::Argb kSeparator = 0xFF2A303A;

// The open menu; UI thread only.
struct MenuState {
    // Non-zero while a menu is open, which is what makes showDarkMenu refuse a second one.
    win::Hwnd window = 0;
    std::vector<MenuItem> items;
    int hovered = -1;
    // Stays 0 when the menu closes without a pick; this works because an item with id 0 is a
    // separator and cannot be picked.
    int chosen = 0;
};
MenuState menu;

int bandHeight(const MenuItem& item)
{
    return item.id == 0 ? kSeparatorHeight : kItemHeight;
}

void paintMenu(win::Hwnd window)
{
    win::PaintStruct ps;
    win::Canvas* canvas = win::beginPaint(window, ps);
    if (!canvas)
        return;
    const win::Point size = darkMenuSize(menu.items);
    const int w = size.x;
    // Everything is drawn off screen and copied in one step. Together with WM_ERASEBKGND reporting
    // the background as done, this avoids flicker when the hovered row changes.
    win::Bitmap buffer(w, size.y);
    {
        win::Canvas offscreen(buffer);
        // The border is what remains of this full fill after the background covers all but the
        // outermost pixel.
        offscreen.fillRect({0, 0, w, size.y}, kBorder);
        offscreen.fillRect({1, 1, w - 1, size.y - 1}, kBackground);
        const win::Font font{.pixelHeight = 18, .weight = 600};
        int top = kFirstItemTop;
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            const MenuItem& item = menu.items[i];
            if (item.id == 0) {
                offscreen.drawLine({10, float(top + 4)}, {float(w - 10), float(top + 4)},
                                   win::Pen{.colour = kSeparator});
            } else {
                const bool hot = int(i) == menu.hovered;
                if (hot)
                    offscreen.fillRect({4, top, w - 4, top + kItemHeight}, kHoverBand);
                // The text ends at w - 32 and the check mark begins at w - 26, so a long text is
                // shortened before it reaches the mark.
                offscreen.drawText(item.text, {16, float(top), float(w - 48), float(kItemHeight)}, font,
                                   hot ? kHighlight : kText,
                                   win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_END_ELLIPSIS);
                if (item.checked)
                    offscreen.drawText("✓", {float(w - 26), float(top), 18, float(kItemHeight)}, font, kHighlight,
                                       win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
            }
            top += bandHeight(item);
        }
    }
    canvas->drawBitmap(buffer, 0, 0);
    win::endPaint(window, ps);
}

void setHovered(win::Hwnd window, int index)
{
    // Mouse moves arrive in great number; only a change of row is worth a repaint.
    if (menu.hovered == index)
        return;
    menu.hovered = index;
    win::invalidateRect(window, nullptr, false);
}

win::LRESULT menuProc(win::Hwnd window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_PAINT:
        paintMenu(window);
        return 0;
    case win::WM_ERASEBKGND:
        return 1;
    case win::WM_MOUSEMOVE:
        setHovered(window, darkMenuItemAt(menu.items, win::xFromLParam(lParam), win::yFromLParam(lParam)));
        return 0;
    case win::WM_LBUTTONUP: {
        // The row is found again from the release point, so the pick does not depend on an earlier
        // mouse move.
        setHovered(window, darkMenuItemAt(menu.items, win::xFromLParam(lParam), win::yFromLParam(lParam)));
        if (menu.hovered >= 0 && menu.items[std::size_t(menu.hovered)].id != 0) {
            // Must be stored before the window is destroyed: showDarkMenu reads it once the loop
            // is over.
            menu.chosen = menu.items[std::size_t(menu.hovered)].id;
            win::destroyWindow(window);
        }
        return 0;
    }
    case win::WM_KEYDOWN:
        if (wParam == win::VK_ESCAPE)
            win::destroyWindow(window);
        return 0;
    case win::WM_ACTIVATE:
        if (wParam == win::WA_INACTIVE)
            win::destroyWindow(window);
        return 0;
    case win::WM_KILLFOCUS:
        win::destroyWindow(window);
        return 0;
    default:
        return win::defWindowProc(window, message, wParam, lParam);
    }
}

bool isPress(win::UINT message)
{
    // Presses on a caption or frame arrive as the non-client messages, so they are needed for a
    // press on a title bar to close the menu.
    return message == win::WM_LBUTTONDOWN || message == win::WM_RBUTTONDOWN || message == win::WM_MBUTTONDOWN
        || message == win::WM_NCLBUTTONDOWN || message == win::WM_NCRBUTTONDOWN;
}

}  // namespace

win::Point darkMenuSize(const std::vector<MenuItem>& items)
{
    // 8 pixels above the first item and 8 below the last: two items around a separator make 16 +
    // 40 + 9 + 40 = 105.
    int height = 16;
    for (const MenuItem& item : items)
        height += bandHeight(item);
    return {kDarkMenuWidth, height};
}

win::Point darkMenuPosition(const win::Rect& work, win::Point screen, int height)
{
    win::Point at{screen.x + 4, screen.y};
    // Without room on the right the menu flips to the left of the point, with the same gap of 4.
    if (work.right < at.x + kDarkMenuWidth)
        at.x = screen.x - kDarkMenuWidth - 4;
    // Moved up just enough to fit: with a work area from 0 to 1040, a height of 105 and y = 1000,
    // it opens at 935. A menu taller than the area starts at its top, so the first items stay
    // reachable.
    if (work.bottom < at.y + height)
        at.y = std::max(work.bottom - height, work.top);
    return at;
}

int darkMenuItemAt(const std::vector<MenuItem>& items, int x, int y)
{
    if (x <= 3)
        return -1;
    int top = kFirstItemTop;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int bottom = top + bandHeight(items[i]);
        // The bottom is exclusive, so neighbouring rows share no pixel. For item, separator, item,
        // y from 8 to 47 gives 0, 48 to 56 gives -1 and 57 to 96 gives 2.
        if (items[i].id != 0 && y >= top && y < bottom)
            return int(i);
        top = bottom;
    }
    return -1;
}

int showDarkMenu(win::Hwnd owner, int x, int y, const std::vector<MenuItem>& items)
{
    if (items.empty() || menu.window)
        return 0;
    if (!win::isClassRegistered("KvPcDarkMenu"))
        win::registerClass({.name = "KvPcDarkMenu", .proc = menuProc, .background = win::ClassBackground::None});
    // Set before the window exists, since its messages read the items; this also clears the hover
    // and choice of the previous menu.
    menu = MenuState{.items = items};
    const win::Point size = darkMenuSize(items);
    win::Point screen{x, y};
    win::clientToScreen(owner, screen);
    win::Rect work;
    if (!win::getWorkArea(owner, work))
        work = win::systemWorkArea();
    const win::Point at = darkMenuPosition(work, screen, size.y);
    menu.window = win::createWindow(win::WS_EX_TOOLWINDOW | win::WS_EX_TOPMOST, "KvPcDarkMenu", "", win::WS_POPUP, at.x,
                                    at.y, size.x, size.y, owner, 0, nullptr);
    if (!menu.window)
        return 0;
    const win::Hwnd window = menu.window;
    win::showWindow(window, win::SW_SHOWNOACTIVATE);
    // The window was shown without activation, so it is given the focus explicitly: Escape arrives
    // only with the keyboard focus, and losing that focus is one of the ways the menu closes.
    win::setForegroundWindow(window);
    win::setFocus(window);
    // A press in another window closes the menu with nothing chosen, while presses inside it are
    // left to menuProc.
    win::runModalLoop(window, [window](const win::Msg& m) {
        if (!isPress(m.message) || m.window == window)
            return false;
        win::destroyWindow(window);
        return true;
    });
    if (win::isWindow(window))  // the loop ended by a quit
        win::destroyWindow(window);
    // Copied out before the state is reset. The reset comes before the post, so a menu can be
    // opened again by the time the owner handles the command.
    const int chosen = menu.chosen;
    menu = MenuState{};
    if (chosen != 0)
        win::postMessage(owner, win::WM_COMMAND, win::WPARAM(chosen), 0);
    return chosen;
}

win::Hwnd openDarkMenu()
{
    return menu.window;
}

}  // namespace kvcast
