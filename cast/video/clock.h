// The decode side's time base.
#pragma once

#include <cstdint>

namespace kvcast {

// Microseconds of a monotonic clock.
std::int64_t nowMicros();

}  // namespace kvcast
