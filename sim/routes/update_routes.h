#pragma once
// The update host on both backend ports: GET "/client-update/version.json" (the manifest) and GET
// "/client-update/kv-pc-update.zip" (the package, with a length or, on demand, without one, ended
// by closing the connection). Test routes: GET /__sim/update (manifest as served, package URL and
// digest), POST /__sim/update (settings of state/update_host.h).

#include "http/router.h"

class QHttpServerResponder;
class QTcpSocket;

namespace kvsim {

void addUpdateRoutes(Router& router);

// Answers a request of the update host; false for any other path.
bool answerUpdateHost(const SimRequest& request, const SimState& state, QHttpServerResponder& responder,
                      QTcpSocket* socket);

}  // namespace kvsim
