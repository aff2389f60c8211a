// The viewer's own package list for its package dialog: loaded from the three shelves on a thread
// of its own, one load at a time, and replaced as a whole. Guarded by the package-list lock.
#pragma once

#include "cast/session/cast_config.h"
#include "cast/session/pkg_shelf.h"
#include "platform/win/win.h"

#include <vector>

namespace kvcast {

// Starts loading "public", "base" and "mine" (in that order, a failed shelf adding nothing) with
// the configuration, unless a load runs (then false). When done the list is replaced, the load
// flag cleared and WM_CAST_PKG_LIST posted to the window with the number of packages.
bool startShelfLoad(kv::win::Hwnd window, CastConfig config);

// A copy of the list, taken under the lock.
std::vector<PkgEntry> pkgListSnapshot();

}  // namespace kvcast
