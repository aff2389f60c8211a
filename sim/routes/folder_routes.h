#pragma once
// A customer's folders and its own names for its devices: GET and POST "client/group" (list, create),
// POST "client/group_put" (rename), POST "client/group_del" (delete; its devices go back to folder 0),
// POST "client/device_list" (move devices to a folder, 0 the default) and PUT "client/device_list"
// (name a device).

#include "http/router.h"

namespace kvsim {

void addFolderRoutes(Router& router);

}  // namespace kvsim
