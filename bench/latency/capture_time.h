#pragma once
// The capture time kv-sim writes into each access unit: an SEI "user data unregistered" message
// (payload type 5) with the UUID "KVSIM-CAPTURE-TS", then microseconds since the Unix epoch and the
// frame number, both 8 bytes big-endian.

#include <cstddef>
#include <cstdint>
#include <optional>

struct CaptureStamp {
    std::int64_t captureUs = 0;
    std::uint64_t frame = 0;
};

std::optional<CaptureStamp> findCaptureStamp(const std::uint8_t* data, std::size_t size);
