/*
 * Builds the item lists of the side-button and quality menus afresh on each call, pairing command
 * ids with literal labels whose text outlives the returned vectors.
 */
#include "cast/ui/menu_commands.h"

namespace kvcast {

std::vector<MenuItem> deviceMenu()
{
    return {{kCmdScreenshot, "截图"}, {kCmdClearBackground, "清理后台"}, {kCmdReconnect, "重连"}, {0, ""},
            {kCmdReboot, "重启云机"}, {kCmdControlCenter, "控制中心"}};
}

std::vector<MenuItem> appsMenu()
{
    return {
        {kCmdInstallApp, "安装应用"}, {kCmdRunApp, "启动应用"}, {kCmdUninstallApp, "卸载应用"}, {kCmdMyApps, "我的"}};
}

std::vector<MenuItem> switchMenu()
{
    return {{kCmdPreviousDevice, "上一台"}, {kCmdNextDevice, "下一台"}};
}

std::vector<MenuItem> qualityMenu(int currentLevel)
{
    // A level outside 0 to 2 leaves all three items unchecked.
    return {{kCmdQualityLow, "低清", currentLevel == 0},
            {kCmdQualityStandard, "标清", currentLevel == 1},
            {kCmdQualityHigh, "超清", currentLevel == 2}};
}

}  // namespace kvcast
