/*
 * Searches raw H.264 bytes for the SEI message that holds a capture time and frame number.
 * findCaptureStamp cuts out an SEI unit, unescape restores its payload, and fromSei walks the
 * messages inside. The first match ends the search; without one the result is empty.
 */
#include "capture_time.h"

#include <cstring>
#include <vector>

namespace {

constexpr char kUuid[] = "KVSIM-CAPTURE-TS";

// The NAL unit's payload without its emulation prevention bytes (00 00 03 -> 00 00).
std::vector<std::uint8_t> unescape(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out;
    out.reserve(size);
    int zeros = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(data[i]);
        zeros = data[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

std::uint64_t bigEndian(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

std::optional<CaptureStamp> fromSei(const std::vector<std::uint8_t>& sei)
{
    std::size_t at = 0;
    // SEI numbers are a run of FF bytes worth 255 each plus a final smaller byte: FF 0A is 265.
    // Running out of data ends the walk.
    const auto number = [&](std::size_t& value) {
        value = 0;
        while (at < sei.size() && sei[at] == 0xFF)
            value += 255, ++at;
        if (at >= sei.size())
            return false;
        value += sei[at++];
        return true;
    };
    std::size_t type = 0, length = 0;
    while (number(type) && number(length) && at + length <= sei.size()) {
        // 16 bytes of UUID and two 8-byte numbers make the minimum of 32.
        if (type == 5 && length >= 32 && std::memcmp(&sei[at], kUuid, 16) == 0)
            return CaptureStamp{std::int64_t(bigEndian(&sei[at + 16])), bigEndian(&sei[at + 24])};
        at += length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<CaptureStamp> findCaptureStamp(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0x1F) != 6)
            continue;
        std::size_t end = i + 4;
        while (end + 2 < size && !(data[end] == 0 && data[end + 1] == 0 && (data[end + 2] == 1 || data[end + 2] == 0)))
            ++end;
        // With no further start code the scan stops two bytes short, so the unit is extended to
        // the end of the buffer.
        if (end + 2 >= size)
            end = size;
        if (auto stamp = fromSei(unescape(data + i + 4, end - i - 4)))
            return stamp;
    }
    return std::nullopt;
}
