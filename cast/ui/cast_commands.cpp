/*
 * Maps menu command ids to actions and sends the plain device commands. These end in
 * runDeviceCommand, which takes a fresh copy of the configuration, may hand the command to the
 * shell and otherwise sends it itself. Screenshots run on a detached thread, while app actions and
 * paste are passed on.
 */
#include "cast/ui/cast_commands.h"

#include "cast/session/cast_state.h"
#include "cast/session/device_commands.h"
#include "cast/session/program_dir.h"
#include "cast/session/screenshot.h"
#include "cast/ui/app_commands.h"
#include "cast/ui/menu_commands.h"
#include "cast/ui/shell_offer.h"
#include "platform/sys/reveal_file.h"

#include <thread>

namespace kvcast {

namespace win = kv::win;

namespace {

void startScreenshot(win::Hwnd window)
{
    const CastConfig config = castConfigCopy();
    if (config.token.empty() || config.sbid.empty())
        return;
    // The thread owns its copy, so a device switch during the capture does not change the target.
    // outcome.text is the file to reveal on success and the message to show on failure.
    std::thread([window, config] {
        const ActionOutcome outcome = takeScreenshot(config, programDirectory());
        if (outcome.ok)
            kv::sys::revealFile(outcome.text);
        else
            win::messageBox(window, outcome.text, "云机", win::MB_OK | win::MB_ICONWARNING);
    }).detach();
}

}  // namespace

void runDeviceCommand(std::string_view name, bool viaShell)
{
    const CastConfig config = castConfigCopy();
    if (config.token.empty() || config.sbid.empty())
        return;
    // Once the shell has accepted, the direct send must not follow, or this device could get the
    // command twice.
    if (viaShell && offerShellCtrl(name, {}))
        return;
    sendDeviceCommand(config, name);
}

// True means that the id is known, not that a command went out: without a token or device id
// runDeviceCommand does nothing and the result is still true.
bool runCastCommand(win::Hwnd window, int id)
{
    switch (id) {
    // Volume passes false and so stays with this window's device even while group sync is on.
    case kCmdVolumeUp:
        runDeviceCommand("volume_up", false);
        return true;
    case kCmdVolumeDown:
        runDeviceCommand("volume_down", false);
        return true;
    case kCmdReboot:
        runDeviceCommand("reboot", true);
        return true;
    case kCmdScreenshot:
        startScreenshot(window);
        return true;
    case kCmdLockOrientation:
        runDeviceCommand("lock_orientation", true);
        return true;
    case kCmdUnlockOrientation:
        runDeviceCommand("unlock_orientation", true);
        return true;
    case kCmdControlCenter:
        runDeviceCommand("control_center", true);
        return true;
    case kCmdInstallApp:
        runAppCommand(window, "install");
        return true;
    case kCmdRunApp:
        runAppCommand(window, "run_app");
        return true;
    case kCmdUninstallApp:
        runAppCommand(window, "uninstall_app");
        return true;
    case kCmdPaste:
        pasteFromClipboard(window);
        return true;
    case kCmdClearBackground:
        runDeviceCommand("clear_bg", true);
        return true;
    case kCmdMyApps:
        runAppCommand(window, "my_apps");
        return true;
    default:
        return false;
    }
}

}  // namespace kvcast
