// A full-size still of the device, fetched through the thumbnail gateway and saved as
// 截图/<id>-<yyyyMMdd>-<HHmmss>.jpg beside the program.
#pragma once

#include "cast/session/action_request.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvcast {

// The signed URL as the gateway serves it: an absolute http(s) URL unchanged, anything else after
// the gateway (with a '/' between them).
std::string signedPictureUrl(std::string_view gateway, std::string_view url);

// A body worth saving: at least 100 bytes, SOI first, and a baseline, extended or progressive frame
// header larger than 2 x 2 found by walking the segments.
bool isPlausibleJpeg(std::string_view bytes);

// "<id>-<yyyyMMdd>-<HHmmss>.jpg" with every character a file name on Windows cannot hold (and
// every control character) in the id replaced by '_', so that the file stays in its folder.
std::string screenshotFileName(std::string_view sbid, const std::tm& local);

// The whole screenshot: stream configuration, signing at scale 100, the picture, the file in
// programDir/截图. On success text is the file's path; on failure the box text.
ActionOutcome takeScreenshot(const CastConfig& config, const std::filesystem::path& programDir);

}  // namespace kvcast
