#pragma once
// The support desk of customer accounts: "cs/poll", "cs/send", "cs/upload" (multipart), "cs/file"
// (the attachment's bytes; the token in the query suffices, as images load without headers), and the
// test route /__sim/cs_write that makes the desk write one message now.

#include "http/router.h"

namespace kvsim {

void addSupportRoutes(Router& router);

}  // namespace kvsim
