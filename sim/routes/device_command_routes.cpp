/*
 * Registers the batch device commands and carries them out on the simulated state. Start-up walks
 * one table of command names and gives each name a customer route and a staff route, both bound to
 * the same handler. That handler checks the targets and the command's own fields first, then hands
 * the command to the screen state and the app state for each target. A separate test route reads
 * back the screen state that the commands left behind.
 */
#include "routes/device_command_routes.h"

#include "http/form_codec.h"
#include "routes/device_ids.h"

#include <QJsonArray>

namespace kvsim {

namespace {

// Each name serves twice: it is built into the two route paths, and it is the command string that
// runCommand compares and passes on to the state. Renaming an entry therefore changes both, and
// the comparisons in runCommand have to follow.
const char* const kEndpoints[] = {
    "home",
    "two_home",
    "reconnect",
    "reboot",
    "init",
    "volume_up",
    "volume_down",
    "lock_orientation",
    "unlock_orientation",
    "control_center_show",
    "control_center_hide",
    "power",
    "copy",
    "paste",
    "install_app",
    "install_plugin",
    "run_app",
    "kill_app",
    "uninstall_app",
    "hide_apps",
    "show_apps",
    "apply_hide",
    "hide_assistive",
    "clear_storage",
    "clear_screen",
    "scan_qr",
    "ensure_machine",
    "ensure_prefs",
    "install_ini_debs",
    "ensure_anjian",
};

// Every refusal is returned before the first change, so a refused batch leaves all its devices as
// they were.
SimReply runCommand(const RouteContext& ctx, const QString& endpoint)
{
    // The ids are split but not trimmed or freed of repeats, so "7,7" counts as two targets.
    const QStringList ids = ctx.request.param(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (const auto refusal = refuseCommandTargets(ctx, ids))
        return *refusal;
    const QString text = ctx.request.param(QStringLiteral("text"));
    const QString bundle = ctx.request.param(QStringLiteral("bundleid"));
    // Only paste needs text; for other commands an empty text is passed along as it is.
    if (endpoint == QLatin1String("paste") && text.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("缺少文本"));
    if ((endpoint == QLatin1String("run_app") || endpoint == QLatin1String("kill_app")
         || endpoint == QLatin1String("uninstall_app"))
        && bundle.isEmpty())
        return SimReply::fail(Code::BadRequest, QStringLiteral("缺少包名"));
    // An install names its package by object key or by URL.
    QString package = ctx.request.param(QStringLiteral("objectKey"));
    // The object key wins when both fields are sent; url is read only when objectKey is empty.
    if (package.isEmpty())
        package = ctx.request.param(QStringLiteral("url"));
    for (const QString& id : ids) {
        // Screens and apps both receive every command, whichever of them it concerns.
        ctx.state.screens.apply(id, endpoint, text, bundle);
        ctx.state.apps.apply(id, endpoint, package, bundle);
    }
    // The paste's success is read from code 200 by its senders.
    return SimReply::ok(QJsonObject{{QStringLiteral("accepted"), int(ids.size())}},
                        endpoint == QLatin1String("paste") ? 200 : 0);
}

// What a device's screen shows, for tests.
SimReply screenReport(const RouteContext& ctx)
{
    // The device id comes from the query alone, and the session is not consulted.
    const DeviceScreen& screen = ctx.state.screens.of(fieldValue(ctx.request.query, QLatin1String("sbid")));
    return SimReply::ok(QJsonArray{QJsonObject{{QStringLiteral("foreground"), screen.foreground},
                                               {QStringLiteral("pastedText"), screen.pastedText},
                                               {QStringLiteral("lastCommand"), screen.lastCommand},
                                               {QStringLiteral("orientationLocked"), screen.orientationLocked}}});
}

}  // namespace

void addDeviceCommandRoutes(Router& router)
{
    router.add(QStringLiteral("GET"), QStringLiteral("/__sim/screen"), Access::Open, screenReport);
    for (const char* name : kEndpoints) {
        const QString endpoint = QString::fromLatin1(name);
        // These two keep their bare names on the customer side: "home" stays "home", while
        // "reboot" becomes "client/reboot". The staff side has no such exception.
        const bool unprefixed = endpoint == QLatin1String("home") || endpoint == QLatin1String("two_home");
        const QString customerRoute = unprefixed ? endpoint : QStringLiteral("client/") + endpoint;
        // The handler is called long after this loop has ended, so the lambda holds its own copy
        // of the endpoint.
        router.add(QStringLiteral("POST"), backendPath(customerRoute), Access::Customer,
                   [endpoint](const RouteContext& ctx) { return runCommand(ctx, endpoint); });
        router.add(QStringLiteral("POST"), backendPath(QStringLiteral("device.") + endpoint + QStringLiteral(".json")),
                   Access::Staff, [endpoint](const RouteContext& ctx) { return runCommand(ctx, endpoint); });
    }
}

}  // namespace kvsim
