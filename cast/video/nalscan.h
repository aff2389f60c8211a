// NAL unit types inside an Annex B access unit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvcast {

constexpr int kNalIdr = 5;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;

// Bit n is set when a NAL unit of type n follows a start code (00 00 01 or 00 00 00 01). A start code
// whose type byte would lie past the end ends the scan; 3 bytes or less hold no NAL unit.
std::uint32_t nalTypeMask(const std::uint8_t* data, std::size_t size);

constexpr bool hasNalType(std::uint32_t mask, int type)
{
    return (mask >> type) & 1u;
}

// A key unit holds an IDR slice or a sequence parameter set.
constexpr bool isKeyMask(std::uint32_t mask)
{
    return hasNalType(mask, kNalIdr) || hasNalType(mask, kNalSps);
}

}  // namespace kvcast
