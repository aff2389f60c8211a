/*
 * Writes the JSON a viewer sends to its shell and turns a received copy-data block into a plain
 * struct. It is stateless text work; sending, and acting on what was read, are left to the
 * callers.
 */
#include "cast/session/shell_copydata.h"

#include "cast/net/json_read.h"
#include "cast/net/json_write.h"

namespace kvcast {

std::string shellCommandText(std::string_view name, std::string_view sbid)
{
    return JsonObject().add("cmd", name).add("sbid", sbid).text();
}

std::string shellCtrlText(std::string_view action, std::string_view sbid, std::string_view extra)
{
    std::string text = JsonObject().add("cmd", "ctrl").add("sync", 1).add("action", action).add("sbid", sbid).text();
    if (!extra.empty())
        text.insert(text.size() - 1, "," + std::string(extra));
    return text;
}

ShellBlock readShellBlock(std::uint64_t tag, std::string_view bytes)
{
    ShellBlock block;
    if (bytes.size() < 4 || tag != kCastCopyDataTag)
        return block;
    // Trimming follows the size test, so four zero bytes with the right tag pass it, end up empty
    // and read as a relay state that is on.
    while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == '\n'))
        bytes.remove_suffix(1);
    if (jsonString(bytes, "cmd") == "peer_touch") {
        block.kind = ShellBlock::Kind::PeerTouch;
        block.qx = jsonInt(bytes, "qx", 0);
        block.qy = jsonInt(bytes, "qy", 0);
        block.touchKind = jsonInt(bytes, "kind", 1);
        return block;
    }
    block.kind = ShellBlock::Kind::RelayState;
    block.relayUrl = jsonString(bytes, "relay_url");
    block.relayId = jsonString(bytes, "relay_id");
    block.on = jsonInt(bytes, "on", 1) != 0;
    return block;
}

}  // namespace kvcast
