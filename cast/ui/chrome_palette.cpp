/*
 * Starts from the palette's default colours and replaces only the accent pair with the theme's;
 * font sizes lose their sign, so -12 equals 12.
 */
#include "cast/ui/chrome_palette.h"

#include "cast/session/chrome_theme.h"

#include <cstdlib>

namespace kvcast {

ChromePalette chromePalette(bool dark)
{
    ChromePalette palette;
    const ChromeAccent pair = chromeAccent(dark);
    palette.accent = pair.accent;
    palette.highlight = pair.highlight;
    return palette;
}

kv::win::Font makeUiFont(int size, int weight)
{
    return kv::win::Font{.family = "Microsoft YaHei UI", .pixelHeight = std::abs(size), .weight = weight};
}

}  // namespace kvcast
