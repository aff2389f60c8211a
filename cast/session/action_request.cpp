/*
 * Builds the form requests about one device and logs what comes back. A caller picks its path with
 * rolePath, puts deviceFields at the front of its body and hands both to postAction. The reply and
 * error that call fills then go to logActionReply.
 */
#include "cast/session/action_request.h"

#include "cast/net/text_codec.h"
#include "cast/session/cast_log.h"

namespace kvcast {

std::string actionBase(const CastConfig& config)
{
    return trimTrailing(config.apiBase, "/\\");
}

std::string_view rolePath(const CastConfig& config, std::string_view userPath, std::string_view staffPath)
{
    return isUserRole(config) ? userPath : staffPath;
}

std::string deviceFields(std::string_view sbid, std::initializer_list<std::string_view> names)
{
    const std::string id = percentEncode(sbid);
    std::string fields;
    // Names are appended unencoded, so they must already be plain form text. Names ids and id with
    // sbid a&b give ids=a%26b&id=a%26b, with no trailing separator.
    for (std::string_view name : names) {
        if (!fields.empty())
            fields += '&';
        fields += name;
        fields += '=';
        fields += id;
    }
    return fields;
}

bool postAction(const CastConfig& config, std::string_view path, std::string_view body, HttpReply& reply,
                std::string& error)
{
    return httpFormRequest("POST", actionBase(config) + std::string(path), body, config.token, reply, error);
}

void logActionReply(std::string_view name, bool sent, const HttpReply& reply, const std::string& error,
                    std::size_t bodyCut)
{
    const std::string label(name);
    if (!sent)
        logLine("%s failed: %s\n", label.c_str(), error.c_str());
    else
        logLine("%s http %d %s\n", label.c_str(), reply.status, reply.body.substr(0, bodyCut).c_str());
}

}  // namespace kvcast
