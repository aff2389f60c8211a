// The device ids of the account, in the backend's order, for switching the window's device.
#pragma once

#include "cast/session/cast_config.h"

#include <string>
#include <vector>

namespace kvcast {

// Whether the list is complete after a page: it added fewer than a page of ids, or the reply's
// count (when above 0) is reached.
bool lastDevicePage(std::size_t addedOnPage, std::size_t total, int count);

// Pages of 200 (at most 50 pages) until one comes back short or the reply's count is reached. A
// failed page ends the list with the ids collected so far.
std::vector<std::string> fetchDeviceIds(const CastConfig& config);

}  // namespace kvcast
