// The viewer's device commands for its own device: home, multitasking, clear background,
// reconnect, reboot, volume, orientation and the control centre.
#pragma once

#include "cast/session/cast_config.h"

#include <optional>
#include <string_view>

namespace kvcast {

struct CommandPaths {
    std::string_view user;
    std::string_view staff;
};

// The paths of a command name; nothing for a name the viewer does not send.
std::optional<CommandPaths> deviceCommandPaths(std::string_view name);

// Posts the command for the configuration's device on the calling thread and logs the answer,
// which is not judged. False, with nothing sent, without a token or a device id, or for an
// unknown name.
bool sendDeviceCommand(const CastConfig& config, std::string_view name);

}  // namespace kvcast
