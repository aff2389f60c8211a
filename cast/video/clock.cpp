/*
 * Reads the steady clock, so values suit intervals, not calendar times.
 */
#include "cast/video/clock.h"

#include <chrono>

namespace kvcast {

std::int64_t nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace kvcast
