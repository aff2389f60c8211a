#pragma once
// The thumbnail gateway's business routes, for both roles (customer path first):
//   GET  client/stream_config | admin/stream_config.json  -> data {gatewayBaseUrl, scale}; no session
//   POST client/thumb.sign    | screen/thumb.sign    (sbid, scale) -> data {url}: a signed path
//        "phone-snapshot/<sbid>?scale=S&exp=E&sig=X", relative to the gateway base
//   POST client/snapshot.sign | screen/snapshot.sign (sbid, w)     -> data {url}: the absolute URL of
//        a still of that width
// A customer is refused the pictures of a device under repair with a message that says "维护".
// Test-only: GET /__sim/thumbs reports the gateway (port, settings, open streams, served requests);
// POST /__sim/thumbs with a JSON settings object (see ThumbSettings) replaces the settings and
// forgets the served requests.

#include "http/router.h"

namespace kvsim {

void addThumbRoutes(Router& router);

}  // namespace kvsim
