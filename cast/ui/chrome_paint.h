// Painting of the cast window's chrome: body, title strip, side column, statistics box, pin, title,
// chips, close button and side buttons, into a canvas the size of the client.
#pragma once

#include "cast/ui/cast_layout.h"
#include "cast/ui/chrome_palette.h"

#include <string>

namespace kvcast {

// What the chrome shows that other parts of the viewer own (the decode statistics, the quality
// level and busy flag of a stream restart, group sync).
struct ChromeStatus {
    bool firstFrameShown = false;
    int statGapMs = 0;
    int qualityLevel = 1;  // 0 低清, 1 标清, 2 超清
    bool streamBusy = false;
    bool groupSync = false;

    friend bool operator==(const ChromeStatus&, const ChromeStatus&) = default;
};

struct ChromeView {
    ChromeLayout layout;
    ChromeStatus status;
    bool dark = true;
    bool topmost = false;
    int hoverPart = kPartNone;
    std::string deviceId;

    friend bool operator==(const ChromeView&, const ChromeView&) = default;
};

void paintChrome(kv::win::Canvas& canvas, const ChromeView& view);

// The title text of a device: "iPhone(<id>)", with " · 正在连接…" until the first frame; an empty id
// reads "-".
std::string chromeTitle(const std::string& deviceId, bool firstFrameShown);

void fillRoundRect(kv::win::Canvas& canvas, float x, float y, float w, float h, float radius, kv::win::Argb colour);
void strokeRoundRect(kv::win::Canvas& canvas, float x, float y, float w, float h, float radius, kv::win::Argb colour,
                     float penWidth);
// The 12 x 12 check box of the chips.
void drawChipBox(kv::win::Canvas& canvas, const ChromePalette& palette, bool dark, float x, float y, bool on);

}  // namespace kvcast
