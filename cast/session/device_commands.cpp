/*
 * Turns a command name into a request path and posts it for the configured device. A fixed table
 * gives each name two paths, one per role, and rolePath picks between them at sending time. The
 * lookup comes before anything is built, so an unknown name costs no request.
 */
#include "cast/session/device_commands.h"

#include "cast/session/action_request.h"

#include <array>
#include <utility>

namespace kvcast {

namespace {

// Home and multitasking have no "/client" prefix on the user side; clearing the background is the
// multitasking command.
constexpr std::array<std::pair<std::string_view, CommandPaths>, 10> kCommands{{
    {"home", {"/home", "/device.home.json"}},
    {"two_home", {"/two_home", "/device.two_home.json"}},
    {"clear_bg", {"/two_home", "/device.two_home.json"}},
    {"reconnect", {"/client/reconnect", "/device.reconnect.json"}},
    {"reboot", {"/client/reboot", "/device.reboot.json"}},
    {"volume_up", {"/client/volume_up", "/device.volume_up.json"}},
    {"volume_down", {"/client/volume_down", "/device.volume_down.json"}},
    {"lock_orientation", {"/client/lock_orientation", "/device.lock_orientation.json"}},
    {"unlock_orientation", {"/client/unlock_orientation", "/device.unlock_orientation.json"}},
    {"control_center", {"/client/control_center_show", "/device.control_center_show.json"}},
}};

}  // namespace

// The returned views point into string literals, so they stay valid for the whole run.
std::optional<CommandPaths> deviceCommandPaths(std::string_view name)
{
    // The table's size is written by hand: a slot left without a row would hold an empty name and
    // match an empty one.
    for (const auto& [command, paths] : kCommands)
        if (command == name)
            return paths;
    return std::nullopt;
}

bool sendDeviceCommand(const CastConfig& config, std::string_view name)
{
    if (config.token.empty() || config.sbid.empty())
        return false;
    const std::optional<CommandPaths> paths = deviceCommandPaths(name);
    if (!paths)
        return false;
    HttpReply reply;
    std::string error;
    const bool sent = postAction(config, rolePath(config, paths->user, paths->staff),
                                 deviceFields(config.sbid, {"ids", "id", "sbids"}), reply, error);
    // A failed send shows only in this log line; the caller still gets true.
    logActionReply(name, sent, reply, error, 120);
    return true;
}

}  // namespace kvcast
