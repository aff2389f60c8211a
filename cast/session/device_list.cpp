/*
 * Collects device ids page by page into one vector. Each round asks for a page in the form the
 * role needs, appends the ids found in the reply, and lets lastDevicePage decide from the number
 * just added, the running total and the reply's count whether to go on.
 */
#include "cast/session/device_list.h"

#include "cast/net/json_read.h"
#include "cast/session/action_request.h"
#include "cast/session/cast_log.h"

namespace kvcast {

namespace {

constexpr int kPageSize = 200;
// Ends the loop after 50 requests, room for 10000 ids, even if the replies never come back short
// and give no count.
constexpr int kMaxPages = 50;

bool requestPage(const CastConfig& config, int page, HttpReply& reply, std::string& error)
{
    const std::string number = std::to_string(page);
    const std::string size = std::to_string(kPageSize);
    if (isUserRole(config))
        return httpFormRequest("GET", actionBase(config) + "/client/device_list?page=" + number + "&pagesize=" + size,
                               "", config.token, reply, error);
    return postAction(config, "/ops.device.list.json", "page=" + number + "&pagesize=" + size + "&limit=" + size, reply,
                      error);
}

// The ids of one page under the first key that gives any.
void collectPageIds(const std::string& body, std::vector<std::string>& ids)
{
    // Ids of earlier pages are already in the vector, so growth shows that a key matched. Stopping
    // there keeps an object with several of these keys from being listed under more than one.
    const std::size_t before = ids.size();
    for (const char* key : {"shebeiid", "sbid", "devId", "deviceId"}) {
        collectIds(body, key, ids);
        if (ids.size() > before)
            return;
    }
}

}  // namespace

bool lastDevicePage(std::size_t addedOnPage, std::size_t total, int count)
{
    // With a count of 400, two full pages end the list without a third request; with a count of 0,
    // an empty third page ends it.
    return addedOnPage < std::size_t(kPageSize) || (count > 0 && total >= std::size_t(count));
}

std::vector<std::string> fetchDeviceIds(const CastConfig& config)
{
    std::vector<std::string> ids;
    for (int page = 1; page <= kMaxPages; ++page) {
        HttpReply reply;
        std::string error;
        if (!requestPage(config, page, reply, error) || reply.status != 200) {
            logLine("device list failed: %s http=%d page=%d\n", error.c_str(), reply.status, page);
            break;
        }
        const std::size_t before = ids.size();
        collectPageIds(reply.body, ids);
        const int count = jsonInt(reply.body, "count", 0);
        if (lastDevicePage(ids.size() - before, ids.size(), count))
            break;
    }
    return ids;
}

}  // namespace kvcast
