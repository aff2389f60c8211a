#include "cast/session/paste_request.h"

#include "cast/net/json_read.h"
#include "cast/net/text_codec.h"

namespace kvcast {

namespace {

// The "ok" member only: the key followed at once by ':' (a value "ok" is no key) and the value
// true right after it.
bool okMemberTrue(std::string_view body)
{
    constexpr std::string_view key = "\"ok\":";
    const std::size_t at = body.find(key);
    if (at == std::string_view::npos || at + key.size() >= body.size() || body[at + key.size()] != 't')
        return false;
    return jsonString(body.substr(at), "ok") == "true";
}

}  // namespace

bool pasteSucceeded(int status, std::string_view body)
{
    return status == 200 && (jsonInt(body, "code", 0) == 200 || okMemberTrue(body));
}

ActionOutcome pasteText(const CastConfig& config, std::string_view text)
{
    const std::string body = deviceFields(config.sbid, {"ids", "id", "sbid"}) + "&text=" + percentEncode(text);
    HttpReply reply;
    std::string error;
    const bool sent = postAction(config, rolePath(config, "/client/paste", "/device.paste.json"), body, reply, error);
    logActionReply("paste", sent, reply, error, 160);
    if (!sent)
        return {false, "粘贴失败（网络）"};
    if (!pasteSucceeded(reply.status, reply.body))
        return {false, "粘贴失败（设备可能离线）"};
    return {true, {}};
}

}  // namespace kvcast
