/*
 * Fetches the package shelves on a detached thread without holding the lock, then swaps the
 * finished vector in under it, so readers get the previous list until the new one is complete.
 */
#include "cast/ui/pkg_list.h"

#include "cast/session/cast_messages.h"

#include <mutex>
#include <thread>

namespace kvcast {

namespace {

std::mutex pkgListLock;
std::vector<PkgEntry> pkgList;
bool pkgListLoading = false;

void loadShelves(kv::win::Hwnd window, const CastConfig& config)
{
    std::vector<PkgEntry> loaded;
    for (const char* shelf : {"public", "base", "mine"})
        fetchShelf(config, shelf, loaded);
    std::size_t count = 0;
    {
        std::lock_guard lock(pkgListLock);
        pkgList = std::move(loaded);
        pkgListLoading = false;
        count = pkgList.size();
    }
    kv::win::postMessage(window, WM_CAST_PKG_LIST, kv::win::WPARAM(count), 0);
}

}  // namespace

bool startShelfLoad(kv::win::Hwnd window, CastConfig config)
{
    {
        std::lock_guard lock(pkgListLock);
        // The flag is tested and set within one hold of the lock, so two callers cannot both start
        // a thread.
        if (pkgListLoading)
            return false;
        pkgListLoading = true;
    }
    std::thread(loadShelves, window, std::move(config)).detach();
    return true;
}

std::vector<PkgEntry> pkgListSnapshot()
{
    std::lock_guard lock(pkgListLock);
    return pkgList;
}

}  // namespace kvcast
