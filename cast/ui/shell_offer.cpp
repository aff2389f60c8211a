/*
 * Passes commands and device actions to the shell link and reports whether a shell took them, so
 * that callers know when to act themselves.
 */
#include "cast/ui/shell_offer.h"

#include "cast/session/group_sync.h"
#include "cast/session/shell_link.h"

namespace kvcast {

bool offerShellCommand(std::string_view cmd)
{
    if (!sendShellCmd(cmd))
        return false;
    raiseShellWindow();
    return true;
}

bool offerShellCtrl(std::string_view action, std::string_view extra)
{
    return groupSyncFlag() && sendShellCtrl(action, extra);
}

void requestGroupSync(bool want)
{
    setGroupSync(want, true);
}

}  // namespace kvcast
