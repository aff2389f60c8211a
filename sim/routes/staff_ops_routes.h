#pragma once
// The staff's own device operations on the pool: POST "apiphone.multswitch.json" (a customer's leased
// devices swapped for idle ones of the same model, `mode` "same_cate", or for the one named in `cids`),
// POST "ops.device_probe.recheck.json" (devices probed again), POST "ops.device.network.json" (each
// device's network endpoint) and POST "apiphone.opsstate.json" (idle devices moved to a pool state).

#include "http/router.h"

namespace kvsim {

void addStaffOpsRoutes(Router& router);

}  // namespace kvsim
