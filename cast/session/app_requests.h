// The viewer's app requests for its own device: start or remove an app by bundle id, install a
// package from a shelf by its object key. Their answers are logged, not judged.
#pragma once

#include "cast/session/cast_config.h"

#include <string_view>

namespace kvcast {

// action "run_app" starts the app; any other action removes it.
void runOrUninstallApp(const CastConfig& config, std::string_view action, std::string_view bundleId);

// An iOS package goes to the app installer, anything else to the plug-in installer.
void installPackage(const CastConfig& config, std::string_view key, bool isIpa);

}  // namespace kvcast
