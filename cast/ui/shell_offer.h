// What the shell link lends the chrome's commands: app commands are offered to the shell first, and
// device actions too while group sync is on; the sync chip asks the link to change the sync state.
// With no shell every offer is declined and the viewer acts on its own device.
//
// Threads: UI thread.
#pragma once

#include <string_view>

namespace kvcast {

// The command to the shell; when a shell took it, the shell is raised. False when none did.
bool offerShellCommand(std::string_view cmd);

// While group sync is on, the device action to the shell as "ctrl"; false when sync is off or no
// shell took it (the viewer then acts on its own device).
bool offerShellCtrl(std::string_view action, std::string_view extra);

// The sync chip: sync wanted on or off, and the shell told.
void requestGroupSync(bool want);

}  // namespace kvcast
