// The command ids of the cast window (WM_COMMAND, low word) and the menus that carry them.
#pragma once

#include <string_view>
#include <vector>

namespace kvcast {

enum CastCommand : int {
    kCmdVolumeUp = 5101,
    kCmdVolumeDown = 5102,
    kCmdReboot = 5103,
    kCmdScreenshot = 5104,
    kCmdQualityLow = 5105,
    kCmdQualityStandard = 5106,
    kCmdQualityHigh = 5107,
    kCmdLockOrientation = 5108,
    kCmdUnlockOrientation = 5109,
    kCmdControlCenter = 5110,
    kCmdInstallApp = 5111,
    kCmdRunApp = 5112,
    kCmdUninstallApp = 5113,
    kCmdPreviousDevice = 5114,
    kCmdNextDevice = 5115,
    kCmdReconnect = 5116,
    kCmdPaste = 5117,
    kCmdClearBackground = 5118,
    kCmdMyApps = 5119,
};

// One line of a dark menu; id 0 is a separator.
struct MenuItem {
    int id = 0;
    std::string_view text;
    bool checked = false;
};

// Side button 0 "设置", 1 "应用" and 2 "切换".
std::vector<MenuItem> deviceMenu();
std::vector<MenuItem> appsMenu();
std::vector<MenuItem> switchMenu();
// The quality chip's menu with the current level (0 to 2) checked.
std::vector<MenuItem> qualityMenu(int currentLevel);

}  // namespace kvcast
