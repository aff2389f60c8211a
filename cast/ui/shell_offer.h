// What the shell link lends the chrome's commands: app commands are offered to the shell first, and
// device actions too while group sync is on; the sync chip asks the link to change the sync state.
// Until the hooks are set there is no shell: every offer is declined and sync stays off.
//
// Threads: UI thread.
#pragma once

#include <functional>
#include <string_view>

namespace kvcast {

struct ShellOfferHooks {
    // A command to the shell ("pkg_pick", "my_apps" ...); true when a shell window took it.
    std::function<bool(std::string_view cmd)> sendCmd;
    // A "ctrl" message with the action and its further members (already JSON text, or empty).
    std::function<bool(std::string_view action, std::string_view extra)> sendCtrl;
    // The shell's window to the front, after a command that opens a shell dialog.
    std::function<void()> raiseShell;
    std::function<bool()> groupSync;
    // The sync chip: sync wanted on or off, and the shell told.
    std::function<void(bool want)> setGroupSync;
};

void setShellOfferHooks(ShellOfferHooks hooks);

bool groupSyncOn();

// The command to the shell; when a shell took it, the shell is raised. False when none did.
bool offerShellCommand(std::string_view cmd);

// While group sync is on, the device action to the shell as "ctrl"; false when sync is off or no
// shell took it (the viewer then acts on its own device).
bool offerShellCtrl(std::string_view action, std::string_view extra);

void requestGroupSync(bool want);

}  // namespace kvcast
