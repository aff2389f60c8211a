#include "cast/video/nalscan.h"

#include <cstring>

namespace kvcast {

std::uint32_t nalTypeMask(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t mask = 0;
    if (!data || size <= 3)
        return mask;
    // Emulation prevention keeps 00 00 01 out of NAL payloads, so each 01 preceded by two zero bytes
    // is a start code; memchr skips the payload quickly.
    std::size_t from = 2;
    while (from < size) {
        const auto* one = static_cast<const std::uint8_t*>(std::memchr(data + from, 0x01, size - from));
        if (!one)
            break;
        const std::size_t at = std::size_t(one - data);
        if (data[at - 1] == 0 && data[at - 2] == 0) {
            if (at + 1 >= size)
                break;
            mask |= 1u << (data[at + 1] & 0x1f);
        }
        from = at + 1;
    }
    return mask;
}

}  // namespace kvcast
