// The viewer's theme decision: dark or light chrome and the accent pair that follows from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kvcast {

struct ChromeAccent {
    std::uint32_t accent;  // 0xRRGGBB
    std::uint32_t highlight;  // 0xRRGGBB
};

// A --theme value decides by itself: light only for exactly "light", "day" or "dawn". Without one,
// key mode of [theme] in data/settings.ini beside the program: "light" or "day" in any case give
// light. Everything else, a missing file or folder included, is dark.
bool pickDarkTheme(std::string_view themeOption, const std::filesystem::path& programDir);

ChromeAccent chromeAccent(bool dark);

}  // namespace kvcast
