// Colours and fonts of the cast window's chrome. The theme changes only the accent pair.
#pragma once

#include "platform/win/win.h"

#include <cstdint>

namespace kvcast {

struct ChromePalette {
    std::uint32_t body = 0x151A24;  // 0xRRGGBB
    std::uint32_t titleStrip = 0x1A202C;
    std::uint32_t sideColumn = 0x181E2A;
    std::uint32_t stripLine = 0x343C4C;
    std::uint32_t titleText = 0xFFFFFF;
    std::uint32_t icon = 0xDCBE82;  // icons and labels
    std::uint32_t qualityText = 0x8B94A3;
    std::uint32_t accent = 0xE8A33D;
    std::uint32_t highlight = 0xF2C660;
    std::uint32_t statsText = 0x48C78E;
};

ChromePalette chromePalette(bool dark);

// An RGB colour at an alpha (0 to 255).
constexpr kv::win::Argb withAlpha(std::uint32_t rgb, int alpha)
{
    return (kv::win::Argb(alpha & 0xFF) << 24) | (rgb & 0xFFFFFF);
}

// "Microsoft YaHei UI" at a character height of |size| pixels.
kv::win::Font makeUiFont(int size, int weight);

}  // namespace kvcast
