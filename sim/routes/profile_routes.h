#pragma once
// Customer profile: "checklogin.json", nickname and password changes, the avatar upload and the signed
// avatar picture; "/__sim/profile" sets a customer's purchase capability and the avatar lifetime.

#include "http/router.h"

namespace kvsim {

void addProfileRoutes(Router& router);

}  // namespace kvsim
