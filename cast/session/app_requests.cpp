/*
 * Turns an app start, an app removal or a package install into one form POST for the configured
 * device. The path depends on the role, the device id is repeated under three field names, and the
 * outcome goes only to the log, so callers cannot tell success from failure.
 */
#include "cast/session/app_requests.h"

#include "cast/net/text_codec.h"
#include "cast/session/action_request.h"

namespace kvcast {

void runOrUninstallApp(const CastConfig& config, std::string_view action, std::string_view bundleId)
{
    // Only the exact word run_app starts an app. Any other text takes the uninstall path, while
    // the log line still shows the word as given.
    const bool run = action == "run_app";
    const std::string_view path = run ? rolePath(config, "/client/run_app", "/device.run_app.json")
                                      : rolePath(config, "/client/uninstall_app", "/device.uninstall_app.json");
    const std::string body = deviceFields(config.sbid, {"ids", "id", "sbids"}) + "&bundleid=" + percentEncode(bundleId);
    HttpReply reply;
    std::string error;
    const bool sent = postAction(config, path, body, reply, error);
    logActionReply(action, sent, reply, error, 160);
}

void installPackage(const CastConfig& config, std::string_view key, bool isIpa)
{
    const std::string_view path = isIpa ? rolePath(config, "/client/install_app", "/device.install_app.json")
                                        : rolePath(config, "/client/install_plugin", "/device.install_plugin.json");
    const std::string k = percentEncode(key);
    const std::string body =
        deviceFields(config.sbid, {"ids", "id", "sbids"}) + "&objectKey=" + k + "&object_key=" + k + "&Key=" + k;
    HttpReply reply;
    std::string error;
    const bool sent = postAction(config, path, body, reply, error);
    logActionReply("install_key", sent, reply, error, 160);
}

}  // namespace kvcast
