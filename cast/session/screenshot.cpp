/*
 * Fetches a picture of the device's screen and saves it as a JPEG file. takeScreenshot reads the
 * gateway's base address from the stream configuration, has the backend sign a picture URL,
 * downloads from that URL and writes the file; each step needs the result of the one before, and
 * the first failure ends the run with a text for the user. The helpers join the URL, check the
 * picture and build the file name.
 */
#include "cast/session/screenshot.h"

#include "cast/net/json_read.h"
#include "cast/net/text_codec.h"
#include "cast/session/cast_log.h"
#include "platform/sys/save_whole.h"

#include <cstdio>
#include <system_error>

namespace kvcast {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t i)
{
    return static_cast<unsigned char>(bytes[i]);
}

unsigned word(std::string_view bytes, std::size_t i)
{
    return (byteAt(bytes, i) << 8) | byteAt(bytes, i + 1);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool unsafeInFileName(unsigned char c)
{
    // Control characters and the characters Windows forbids in file names count; bytes from 0x80
    // up pass, so UTF-8 text is kept.
    return c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos;
}

}  // namespace

std::string signedPictureUrl(std::string_view gateway, std::string_view url)
{
    if (startsWith(url, "http://") || startsWith(url, "https://"))
        return std::string(url);
    // The gateway arrives without trailing slashes, so a slash is added only when the path does
    // not bring its own.
    return std::string(gateway) + (startsWith(url, "/") ? "" : "/") + std::string(url);
}

bool isPlausibleJpeg(std::string_view bytes)
{
    // The size test also makes the first two reads valid and keeps size() - pos below from
    // wrapping round.
    if (bytes.size() < 100 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    std::size_t pos = 2;
    // Nine bytes are what a frame header needs up to its width: marker 2, length 2, precision 1,
    // height 2, width 2.
    while (bytes.size() - pos >= 9) {
        if (byteAt(bytes, pos) != 0xFF) {
            ++pos;
            continue;
        }
        const unsigned marker = byteAt(bytes, pos + 1);
        // These markers stand alone without a length field, so reading one would take the
        // following bytes for a size.
        if ((marker >= 0xD0 && marker <= 0xD9) || marker == 0x01) {
            pos += 2;
            continue;
        }
        // The frame header holds the height at pos + 5 and the width at pos + 7, both high byte
        // first: 04 38 07 80 reads as 1080 and 1920. A side of 2 pixels or less is refused.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
            return word(bytes, pos + 5) > 2 && word(bytes, pos + 7) > 2;
        const unsigned length = word(bytes, pos + 2);
        if (length < 2)
            return false;
        // The length counts its own two bytes but not the marker's two. A first segment at 2 with
        // length 16 puts the next marker at 20.
        pos += length + 2;
        if (pos + 2 > bytes.size())
            return false;
    }
    return false;
}

std::string screenshotFileName(std::string_view sbid, const std::tm& local)
{
    std::string id(sbid);
    for (char& c : id)
        if (unsafeInFileName(static_cast<unsigned char>(c)))
            c = '_';
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0. The padded fields make the names of one device
    // sort by time.
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d.jpg", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return id + stamp;
}

ActionOutcome takeScreenshot(const CastConfig& config, const std::filesystem::path& programDir)
{
    const std::string base = actionBase(config);
    HttpReply reply;
    std::string error;
    const std::string configUrl =
        base + std::string(rolePath(config, "/client/stream_config", "/admin/stream_config.json"));
    // Only a failed request ends here. The status is not looked at, so an error reply without
    // gatewayBaseUrl stops at the empty gateway instead.
    if (!httpFormRequest("GET", configUrl, "", config.token, reply, error)) {
        logLine("snap cfg failed: %s\n", error.c_str());
        return {false, "截图失败（网络）"};
    }
    // Copied out now because the later requests reuse reply. Trailing slashes go so that
    // signedPictureUrl does not double them.
    const std::string gateway = trimTrailing(jsonString(reply.body, "gatewayBaseUrl"), "/ ");
    if (gateway.empty())
        return {false, "截图网关未配置"};

    const std::string signBody = deviceFields(config.sbid, {"sbid"}) + "&scale=100";
    if (!postAction(config, rolePath(config, "/client/thumb.sign", "/screen/thumb.sign"), signBody, reply, error)) {
        logLine("snap sign failed: %s\n", error.c_str());
        return {false, "截图失败（网络）"};
    }
    const std::string signedUrl = jsonString(reply.body, "url");
    if (reply.status != 200 || signedUrl.empty()) {
        logLine("snap sign http %d %s\n", reply.status, reply.body.substr(0, 160).c_str());
        // The backend's own message is shown when it gives one, the fixed text otherwise.
        const std::string msg = jsonString(reply.body, "msg");
        return {false, msg.empty() ? "截图接口失败" : msg};
    }

    // The signed URL carries its own authorisation: no token goes to the gateway.
    const bool fetched = httpJsonRequest("GET", signedPictureUrl(gateway, signedUrl), "", "", reply, error);
    // A gateway may answer 200 with an error page, so the bytes must also look like a JPEG before
    // they are saved.
    if (!fetched || reply.status != 200 || !isPlausibleJpeg(reply.body)) {
        logLine("snap failed: %s http=%d len=%zu\n", fetched ? "" : error.c_str(), reply.status, reply.body.size());
        return {false, "截图接口没有返回画面"};
    }

    const std::filesystem::path folder = (programDir.empty() ? std::filesystem::path(".") : programDir) / "截图";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::filesystem::path file = folder / screenshotFileName(config.sbid, local);
    std::error_code ec;
    // With ec this does not throw; the result is not checked here, and the write below decides the
    // outcome.
    std::filesystem::create_directories(folder, ec);
    // Whole or not at all: an earlier picture of the same second survives a failed write.
    if (!kv::sys::saveWhole(file.string(), reply.body))
        return {false, "截图写入失败"};
    logLine("snap saved %s\n", file.c_str());
    return {true, file.string()};
}

}  // namespace kvcast
