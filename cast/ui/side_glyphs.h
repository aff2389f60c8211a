// The line glyphs of the seven side buttons, drawn around a centre at a size (u = size / 7.5).
#pragma once

#include "platform/win/win.h"

namespace kvcast {

// index 0 gear, 1 apps, 2 switch, 3 rotate, 4 paste, 5 home, 6 recent tasks; other indices draw
// nothing. A 1.8-pixel round pen in the colour.
void drawSideGlyph(kv::win::Canvas& canvas, int index, float cx, float cy, kv::win::Argb colour, float size);

}  // namespace kvcast
