#pragma once
// The staff pool's work groups and the staff remark: GET and POST "ops/group" (list with each group's
// device count, create), POST "ops/group_move" (devices into a group) and POST
// "apiphone.setremark.json" (a remark on devices).

#include "http/router.h"

namespace kvsim {

void addWorkGroupRoutes(Router& router);

}  // namespace kvsim
