#pragma once
// Test-only inspection under "/__sim/" (loopback like everything else, never recorded, never faulted):
//   GET  /__sim/requests[?since=SEQ][&path=PATH-OR-ROUTE]  recorded requests, oldest first
//   POST /__sim/reset                                      forget recorded requests and faults
//   POST /__sim/fault  {JSON fault rule}                   add a fault; answers the active rules
//   POST /__sim/release [{"route": ROUTE}]                 answers the replies that hold rules kept

#include "http/router.h"

namespace kvsim {

void addInspectRoutes(Router& router);

}  // namespace kvsim
