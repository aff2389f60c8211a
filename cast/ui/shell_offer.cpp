#include "cast/ui/shell_offer.h"

namespace kvcast {

namespace {

ShellOfferHooks& hooks()
{
    static ShellOfferHooks installed;
    return installed;
}

}  // namespace

void setShellOfferHooks(ShellOfferHooks installed)
{
    hooks() = std::move(installed);
}

bool groupSyncOn()
{
    return hooks().groupSync && hooks().groupSync();
}

bool offerShellCommand(std::string_view cmd)
{
    if (!hooks().sendCmd || !hooks().sendCmd(cmd))
        return false;
    if (hooks().raiseShell)
        hooks().raiseShell();
    return true;
}

bool offerShellCtrl(std::string_view action, std::string_view extra)
{
    return groupSyncOn() && hooks().sendCtrl && hooks().sendCtrl(action, extra);
}

void requestGroupSync(bool want)
{
    if (hooks().setGroupSync)
        hooks().setGroupSync(want);
}

}  // namespace kvcast
