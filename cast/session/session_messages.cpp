/*
 * Builds the JSON text that the session threads send, and reads the one device report they act on.
 * Each builder fills a body object and hands it to the same wrapper, so the outer action/body
 * shape is set in a single place. Nothing here keeps state.
 */
#include "cast/session/session_messages.h"

#include "cast/net/json_read.h"
#include "cast/net/json_write.h"

namespace kvcast {

namespace {

std::string withAction(std::string_view action, const JsonObject& body)
{
    return JsonObject().add("action", action).add("body", body).text();
}

}  // namespace

std::string authMessage(std::string_view mediaToken)
{
    return withAction("websocket/connect", JsonObject().add("token", mediaToken));
}

std::string streamRequest(int width, int height, std::uint32_t bps, int fps, int gop)
{
    return withAction("screen/stream",
                      JsonObject().add("w", width).add("h", height).add("bps", bps).add("fps", fps).add("gop", gop));
}

std::string touchMessage(std::string_view action, int x, int y)
{
    return withAction(action, JsonObject().add("x", x).add("y", y).add("finger", 0));
}

std::string groupTouchMessage(std::string_view type, double relX, double relY)
{
    return withAction(
        "group/touch",
        JsonObject().add("type", type).addFixed("relX", relX, 5).addFixed("relY", relY, 5).add("finger", 0));
}

bool reportedTouchSpace(std::string_view text, int& width, int& height)
{
    const int w = jsonInt(text, "w", 0);
    const int h = jsonInt(text, "h", 0);
    // A side missing from the text reads as 0 and fails here, so ordinary messages leave width and
    // height untouched. 32768 still passes, 32769 does not.
    if (w <= 1 || h <= 1 || w > kMaxTouchSide || h > kMaxTouchSide)
        return false;
    width = w;
    height = h;
    return true;
}

}  // namespace kvcast
