#pragma once
// The batch device commands: customers POST "client/<E>" (and "home", "two_home" without prefix), staff
// POST "device.<E>.json". Fields: ids (comma list, 1 to 100), plus the command's own text, url or bundleid.
// Every target must be a device the account sees; the simulated screens then change.

#include "http/router.h"

namespace kvsim {

void addDeviceCommandRoutes(Router& router);

}  // namespace kvsim
