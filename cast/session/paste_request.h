// Text pasted into the device's focused field.
#pragma once

#include "cast/session/action_request.h"

#include <string_view>

namespace kvcast {

// A paste is done when the status is 200 and the reply's "code" reads 200 or its "ok" member reads
// true written without a blank ("ok":true).
bool pasteSucceeded(int status, std::string_view body);

// Sends the UTF-8 text for the configuration's device; on failure the box text ("粘贴失败（网络）",
// "粘贴失败（设备可能离线）").
ActionOutcome pasteText(const CastConfig& config, std::string_view text);

}  // namespace kvcast
