#pragma once
// Password login of both roles: "admin/login" for staff, "client/login" for customers.

#include "http/router.h"

namespace kvsim {

void addAccountRoutes(Router& router);

}  // namespace kvsim
