#pragma once
// Package shelves: the platform's base shelf, the tenant's public shelf and the account's own shelf
// ("base", "public", "mine"), each listed with its packages' names, object keys and install
// profiles.

#include "http/router.h"

namespace kvsim {

void addPkgShelfRoutes(Router& router);

}  // namespace kvsim
