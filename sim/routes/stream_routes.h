#pragma once
// Screen stream start and stop for both roles: POST "websocket/start" (sbid or id, player "h264") gives
// the media WebSocket URL and a media token; POST "websocket/stop" releases the device's stream.
// Both answer code 200, which the viewer requires.

#include "http/router.h"

namespace kvsim {

void addStreamRoutes(Router& router);

}  // namespace kvsim
