/*
 * Loads one shelf of packages and turns the reply's objects into entries. fetchShelf hands the
 * body to parsePkgShelf only on status 200, and isIpa later judges an entry by its text alone.
 * Loads append, so several shelves can be gathered in one list, and loading the same shelf twice
 * lists its packages twice.
 */
#include "cast/session/pkg_shelf.h"

#include "cast/net/json_read.h"
#include "cast/net/text_codec.h"
#include "cast/session/action_request.h"

#include <algorithm>

namespace kvcast {

namespace {

std::string lowered(std::string text)
{
    // Only A to Z change, by adding 32; the bytes of other UTF-8 characters stay as they are.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

}  // namespace

bool PkgEntry::isIpa() const
{
    if (lowered(profile).find("_ipa") != std::string::npos)
        return true;
    // Name and key are joined before the test, so the key's end decides once it has four
    // characters: the name "Tool.ipa" with the key "a/tool.deb" gives false.
    const std::string both = lowered(name + key);
    return both.size() >= 4 && both.compare(both.size() - 4, 4, ".ipa") == 0;
}

void parsePkgShelf(std::string_view reply, std::string_view shelf, std::vector<PkgEntry>& list)
{
    for (const std::string& object : splitJsonObjects(jsonDataArray(reply))) {
        std::string key = jsonString(object, "Key");
        if (key.empty())
            key = jsonString(object, "Id");
        if (key.find('/') == std::string::npos)
            continue;
        std::string name = jsonString(object, "Name");
        // The key is copied here, before the move below empties it.
        if (name.empty())
            name = key;
        list.push_back({std::move(name), std::move(key), jsonString(object, "InstallProfile"), std::string(shelf)});
    }
}

bool fetchShelf(const CastConfig& config, std::string_view shelf, std::vector<PkgEntry>& list)
{
    HttpReply reply;
    std::string error;
    const bool sent = postAction(config, rolePath(config, "/client/pkgs", "/pkgs/list.json"),
                                 "shelf=" + percentEncode(shelf), reply, error);
    if (!sent || reply.status != 200) {
        logActionReply("pkg shelf " + std::string(shelf), sent, reply, error, 160);
        return false;
    }
    parsePkgShelf(reply.body, shelf, list);
    return true;
}

}  // namespace kvcast
