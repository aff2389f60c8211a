#pragma once
// Test-only inspection of the WebSocket side, under "/__sim/" like the other inspection routes:
//   GET  /__sim/touches[?sbid=ID][&since=SEQ]  touches received, oldest first: seq, sbid, via
//                                              ("media"/"control"), connection, action, x, y, finger, atMs
//   GET  /__sim/media[?sbid=ID]                open media sockets: connection, via, authenticated, stream,
//                                              framesSent, keyFrames, lastCaptureUs, stalled, fault
//   GET  /__sim/relay[?id=ROOM][&since=SEQ]    relay messages: seq, room, connection, text
//   POST /__sim/media_fault {JSON media fault} add a media fault (see media_faults.h); answers the plan

#include "http/router.h"

namespace kvsim {

class MediaHub;

void addMediaRoutes(Router& router, MediaHub& hub);

}  // namespace kvsim
