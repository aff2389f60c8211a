#pragma once
// Group-control rooms: POST client/group_session (customers: ids and sbids, the followers joined
// with ",") and POST device.group_session.json (staff: ids). The reply's data carries relay_url
// (ws://127.0.0.1:<user port>/relay) and relay_id; a viewer connects to relay_url + "?id=" + relay_id.

#include "http/router.h"

namespace kvsim {

class MediaHub;

void addGroupRoutes(Router& router, MediaHub& hub);

}  // namespace kvsim
