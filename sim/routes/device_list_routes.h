#pragma once
// The paged device lists: GET "client/device_list" (customers) and POST "ops.device.list.json" (staff).
// Paging fields page (from 1), pagesize or limit (default 200, at most 1000); the top-level "count" is
// the size of the whole list.

#include "http/router.h"

namespace kvsim {

void addDeviceListRoutes(Router& router);

}  // namespace kvsim
