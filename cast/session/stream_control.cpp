/*
 * Starts and stops the device's stream over the HTTP API and puts the resulting media URL and
 * token into the shared config. An early start runs on its own thread with a copy of the config,
 * and finishEarlyStart joins that thread before it reads the result. A start first stops whatever
 * stream is held, posts the request, tries once more if the reply says the device is in use, and
 * then reads the endpoint from the reply. Failures come back as text for display.
 */
#include "cast/session/stream_control.h"

#include "cast/net/http_client.h"
#include "cast/net/json_read.h"
#include "cast/net/text_codec.h"
#include "cast/session/cast_log.h"
#include "cast/session/cast_state.h"
#include "platform/sys/thread_name.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace kvcast {

namespace {

std::string endpoint(std::string_view apiBase, std::string_view name)
{
    // Trailing slashes of either kind go, so that the join adds exactly one: "base//" and "start"
    // give "base/websocket/start".
    while (!apiBase.empty() && (apiBase.back() == '/' || apiBase.back() == '\\'))
        apiBase.remove_suffix(1);
    return std::string(apiBase) + "/websocket/" + std::string(name);
}

// Device ids are digits and dashes, which encoding leaves alone; anything else must not add fields.
std::string deviceForm(std::string_view sbid)
{
    const std::string id = percentEncode(sbid);
    return "sbid=" + id + "&id=" + id;
}

bool postStart(const CastConfig& config, HttpReply& reply, std::string& error)
{
    return httpFormRequest("POST", endpoint(config.apiBase, "start"), deviceForm(config.sbid) + "&player=h264",
                           config.token, reply, error);
}

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// The body with the value of every "token" member emptied: it goes into texts that are logged and shown.
std::string withoutTokenValues(std::string body)
{
    constexpr std::string_view key = "\"token\"";
    // Works in place and goes on searching behind the key just handled, so later token members are
    // emptied too: {"token":"ab","n":1} becomes {"token":"","n":1}.
    for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + key.size())) {
        std::size_t i = body.find(':', at + key.size());
        if (i == std::string::npos)
            break;
        for (++i; i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n'); ++i) { }
        std::size_t end = i;
        if (i < body.size() && body[i] == '"') {
            for (end = ++i; end < body.size() && body[end] != '"'; ++end) {
                // A backslash takes the next character with it. Otherwise an escaped quote would
                // end the value early and leave the rest of the token in the text.
                if (body[end] == '\\' && end + 1 < body.size())
                    ++end;
            }
        } else {
            // An unquoted value ends at a comma, a closing bracket or brace, or white space, so
            // the members after it survive.
            while (end < body.size() && std::string_view(",}] \t\r\n").find(body[end]) == std::string_view::npos)
                ++end;
        }
        body.erase(i, end - i);
    }
    return body;
}

// Reads media URL and token from a successful start reply.
bool readStartReply(CastConfig& config, const std::string& body, std::string& error)
{
    std::string token = jsonString(body, "token");
    if (token.empty()) {
        // A first "token" that is empty (or a value elsewhere) may hide the real member further on.
        if (const auto last = body.rfind("\"token\""); last != std::string::npos)
            token = jsonString(std::string_view(body).substr(last), "token");
    }
    std::string url = jsonString(body, "ws");
    // Without "ws" the URL is put together from host and port. A missing or non-positive port
    // leaves it empty, and the reply is then refused below.
    if (url.empty()) {
        const std::string host = jsonString(body, "host");
        const int port = jsonInt(body, "port", 0);
        if (!host.empty() && port > 0)
            url = "ws://" + host + ":" + std::to_string(port);
    }
    if (url.empty() || token.empty()) {
        // Token values are emptied before the cut to 300 bytes, so a long token does not use up
        // the room for the rest of the reply.
        error = "start missing ws/token: " + withoutTokenValues(body).substr(0, 300);
        return false;
    }
    // Has to run before token is moved from below, and comes before the next log line.
    addLogSecret(token);
    config.mediaUrl = std::move(url);
    config.mediaToken = std::move(token);
    logEvent("websocket/start ok via=%s ws=%s", jsonString(body, "via").c_str(), config.mediaUrl.c_str());
    return true;
}

std::atomic<bool> earlyOk{false};
std::string earlyError;  // written by the early thread, read after the join
std::thread earlyThread;

void earlyStartStream()
{
    kv::sys::nameThisThread("kv-stream-start");
    std::string error;
    // The start fills in this private copy, so a failed one leaves the shared config as it was.
    CastConfig config = castConfigCopy();
    const bool ok = startStream(config, error);
    if (ok)
        takeMediaEndpoint(config);
    earlyError = error;
    earlyOk = ok;
    logEvent("early start_stream %s", ok ? "ok" : error.c_str());
}

}  // namespace

// Copies just these two fields, so that other changes made to the shared config while the start
// was running are kept.
void takeMediaEndpoint(const CastConfig& started)
{
    updateCastConfig([&started](CastConfig& config) {
        config.mediaUrl = started.mediaUrl;
        config.mediaToken = started.mediaToken;
    });
}

void clearMediaEndpoint()
{
    updateCastConfig([](CastConfig& config) {
        config.mediaUrl.clear();
        config.mediaToken.clear();
    });
}

bool startStream(CastConfig& config, std::string& error)
{
    using namespace std::chrono_literals;
    // With both values present no request is made. A caller that wants a new start must therefore
    // clear them first, or it gets the old endpoint back.
    if (!config.mediaUrl.empty() && !config.mediaToken.empty())
        return true;
    if (config.token.empty() || config.sbid.empty()) {
        error = "need KV_WEB_TOKEN (or --token) and --sbid (or --media-url + --media-token)";
        return false;
    }
    std::string ignored;
    // The result is ignored because there may be nothing to stop, and the start is tried either
    // way. stopStream reads the shared config, not the one passed in here, so both have to name
    // the same device.
    stopStream(ignored);
    std::this_thread::sleep_for(80ms);

    HttpReply reply;
    if (!postStart(config, reply, error))
        return false;
    if (reply.status != 200) {
        error = "start http " + std::to_string(reply.status) + " " + reply.body.substr(0, 200);
        return false;
    }
    // HTTP 200 alone is not success: the body carries a code of its own, and a missing one reads
    // as 0 and counts as failure.
    int code = jsonInt(reply.body, "code", 0);
    if (code != 200) {
        const std::string& body = reply.body;
        // Only a body with one of these marks earns the second attempt; any other refusal returns
        // at once with its text.
        if (!contains(body, "已启动") && !contains(body, "already") && !contains(body, "占用")) {
            error = startErrorText(code, body, config.sbid);
            return false;
        }
        // The device's last stream is still held: stop it once more and try a second time.
        stopStream(ignored);
        std::this_thread::sleep_for(150ms);
        if (!postStart(config, reply, error))
            return false;
        code = jsonInt(reply.body, "code", 0);
        // The marks are not looked for again, so there are at most two start requests. A reply
        // with a bad HTTP status and no code shows up as code=0 in the text.
        if (reply.status != 200 || code != 200) {
            error = startErrorText(code, reply.body, config.sbid);
            return false;
        }
    }
    return readStartReply(config, reply.body, error);
}

bool stopStream(std::string& error)
{
    const CastConfig config = castConfigCopy();
    if (config.token.empty() || config.sbid.empty()) {
        error = "no token/sbid";
        return false;
    }
    HttpReply reply;
    if (!httpFormRequest("POST", endpoint(config.apiBase, "stop"), deviceForm(config.sbid), config.token, reply, error))
        return false;
    logEvent("websocket/stop http %d %s", reply.status, reply.body.substr(0, 80).c_str());
    // Judged by the HTTP status alone; unlike in startStream, a code inside the body has no
    // effect.
    return reply.status == 200;
}

std::string startErrorText(int code, std::string_view body, std::string_view sbid)
{
    // Prefers the reply's "msg" and falls back to the first 180 bytes of the body. A body that
    // speaks of the device connection gets the longer text with the id and advice; the others get
    // just the code and the message.
    std::string msg = jsonString(body, "msg");
    if (msg.empty())
        msg = std::string(body.substr(0, 180));
    const std::string codeText = std::to_string(code);
    if (contains(body, "device connect") || contains(body, ":9000/websocket/start")) {
        return "云机设备代理连不上（platform→设备 :9000）\nsbid=" + std::string(sbid) + "\n" + msg
            + "\n请换一台在线机，或检查该机边车/代理是否存活。\n(code=" + codeText + ")";
    }
    return "开流失败 code=" + codeText + "\n" + msg;
}

void beginEarlyStart()
{
    earlyOk = false;
    // The previous thread must have been joined by now: assigning over a joinable std::thread
    // terminates the program, so a second call needs finishEarlyStart in between.
    earlyThread = std::thread(earlyStartStream);
}

bool finishEarlyStart(std::string& error)
{
    // Blocks the caller until the requests and pauses of the start are over. With no early start
    // there is nothing to join, and the initial values give false with an empty error, which the
    // caller has to put into words.
    if (earlyThread.joinable())
        earlyThread.join();
    error = earlyError;
    return earlyOk;
}

}  // namespace kvcast
