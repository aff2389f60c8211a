#pragma once
// A device's installed apps, their signed icons and the jailbreak kinds of devices: "client/get_apps"
// / "device.get_apps.json", "client/app_icon.sign" / "device.app_icon.sign.json", GET "app-icon" (the
// signature in the query authorises it), "client/jb_types" / "device.jb_types.json".

#include "http/router.h"

namespace kvsim {

void addAppRoutes(Router& router);

}  // namespace kvsim
