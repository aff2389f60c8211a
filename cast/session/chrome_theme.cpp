#include "cast/session/chrome_theme.h"

#include "cast/session/ini_file.h"

#include <string>

namespace kvcast {

namespace {

// The settings value is read into a 32-byte buffer, so at most 31 bytes of it count.
constexpr std::size_t kThemeValueMax = 31;

bool isLightWord(std::string value)
{
    for (char& c : value) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return value == "light" || value == "day";
}

}  // namespace

bool pickDarkTheme(std::string_view themeOption, const std::filesystem::path& programDir)
{
    if (!themeOption.empty())
        return !(themeOption == "light" || themeOption == "day" || themeOption == "dawn");
    if (programDir.empty())
        return true;
    const auto settings = programDir / "data" / "settings.ini";
    return !isLightWord(readIniValue(settings, "theme", "mode", "dark", kThemeValueMax));
}

ChromeAccent chromeAccent(bool dark)
{
    return dark ? ChromeAccent{0xE8A33D, 0xF2C660} : ChromeAccent{0xE8871E, 0xF5AA46};
}

}  // namespace kvcast
