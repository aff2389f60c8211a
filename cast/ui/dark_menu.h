// The owner-drawn popup menu of the cast window's side buttons and quality chip ("KvPcDarkMenu"):
// a top-most tool window run in a nested loop on the UI thread. Its colours do not follow the theme.
#pragma once

#include "cast/ui/menu_commands.h"
#include "platform/win/win.h"

#include <vector>

namespace kvcast {

constexpr int kDarkMenuWidth = 200;

// 16 + 40 per item + 9 per separator high, 200 wide.
kv::win::Point darkMenuSize(const std::vector<MenuItem>& items);

// The menu's top-left for the owner's point in screen coordinates: 4 pixels to its right, or 204 to
// its left when the work area ends before it; moved up to end at the work area's bottom, but never
// above its top.
kv::win::Point darkMenuPosition(const kv::win::Rect& work, kv::win::Point screen, int height);

// The item under a client point of the menu (x beyond 3, inside an item's 40-pixel band), or -1;
// separators are never hovered.
int darkMenuItemAt(const std::vector<MenuItem>& items, int x, int y);

// Shows the menu at a client point of the owner and runs it until it closes. A chosen item posts
// WM_COMMAND with its id to the owner and is returned; 0 when the menu closed without a choice (Esc,
// deactivation, loss of focus, or a press on another window, which is swallowed). Nothing for an
// empty list or while another menu is open.
int showDarkMenu(kv::win::Hwnd owner, int x, int y, const std::vector<MenuItem>& items);

// The open menu's window, 0 when none is open.
kv::win::Hwnd openDarkMenu();

}  // namespace kvcast
