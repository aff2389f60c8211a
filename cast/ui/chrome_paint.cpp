/*
 * Draws the whole chrome from one ChromeView and keeps no state between calls, so equal views give
 * equal pictures. paintChrome picks the palette for the theme and runs the painters from the back
 * to the front: the opaque body first, then the translucent strip and column, then the parts lying
 * on them. Each painter takes its rectangles from view.layout and its hover look from
 * view.hoverPart. The small shape helpers at the end are shared by the painters.
 */
#include "cast/ui/chrome_paint.h"

#include "cast/ui/side_glyphs.h"

#include <algorithm>
#include <cstdio>

namespace kvcast {

namespace win = kv::win;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// In Win32 text drawing DT_VCENTER takes effect only together with DT_SINGLELINE.
constexpr win::UINT kCentred = win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE;

win::RectF toF(const win::Rect& r)
{
    return {float(r.left), float(r.top), float(r.width()), float(r.height())};
}

float middleY(const win::Rect& r)
{
    // The sum is divided as a float so that half pixels survive: a top of 5 and a bottom of 30
    // give 17.5, not 17.
    return float(r.top + r.bottom) / 2;
}

win::Pen roundPen(win::Argb colour, float width)
{
    return {.colour = colour, .width = width, .cap = win::LineCap::Round, .join = win::LineJoin::Round};
}

void paintBody(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    // The client is the video plus 50 pixels of width and 36 of height: a 340 x 604 video gives
    // 390 x 640.
    const int W = view.layout.videoWidth;
    const int H = view.layout.videoHeight;
    // The square fill also reaches the corners that the rounded one leaves out. Being opaque, it
    // wipes the previous picture from a reused bitmap; without it the translucent layers that
    // follow would grow denser with each repaint.
    canvas.fillRect({0, 0, W + 50, H + 36}, withAlpha(palette.body, 255));
    fillRoundRect(canvas, 0, 0, float(W + 50), float(H + 36), 14, withAlpha(palette.body, 255));
    // One pixel smaller than the body, so that the right and bottom lines still fall inside the
    // canvas: for a client 390 wide the right edge is at x = 389.
    strokeRoundRect(canvas, 0, 0, float(W + 49), float(H + 35), 14, withAlpha(palette.accent, 140), 1);
}

void paintStrip(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    const float width = float(view.layout.videoWidth + 50);
    const int W = view.layout.videoWidth;
    win::Path strip;
    // The outline runs clockwise from the left edge. Arcs in 28 x 28 boxes give corners of radius
    // 14, the same as the body's, while the bottom corners stay square because the strip ends
    // there against the column and the video.
    strip.addArc(0, 0, 28, 28, 180, 90);
    strip.addLine(14, 0, width - 14, 0);
    strip.addArc(width - 28, 0, 28, 28, 270, 90);
    strip.addLine(width, 14, width, 36);
    strip.addLine(width, 36, 0, 36);
    strip.closeFigure();
    canvas.fillPath(strip, withAlpha(palette.titleStrip, 220));
    canvas.drawLine({14, 1}, {float(W + 36), 1}, win::Pen{.colour = withAlpha(kWhite, 28)});
    canvas.drawLine({1, 35}, {float(W + 49), 35}, win::Pen{.colour = withAlpha(palette.stripLine, 160)});
}

void paintColumn(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    const win::Rect& column = view.layout.sideColumn;
    canvas.fillRect(column, withAlpha(palette.sideColumn, 210));
    canvas.drawLine({float(column.left), float(column.top)}, {float(column.left), float(column.bottom)},
                    win::Pen{.colour = withAlpha(palette.accent, 55)});
}

void paintStats(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    const win::RectF box = toF(view.layout.stats);
    // A measured gap wins over the waiting text. With a gap of 0 the box shows the waiting text
    // until the first frame, and after that nothing is drawn, leaving the layers below visible.
    if (view.status.statGapMs >= 1) {
        char text[32];
        std::snprintf(text, sizeof text, "%dms", view.status.statGapMs);
        canvas.fillRoundRect(box, 11, withAlpha(kBlack, 170));
        canvas.drawText(text, box, makeUiFont(12, 600), withAlpha(palette.statsText, 255), kCentred);
    } else if (!view.status.firstFrameShown) {
        canvas.fillRoundRect(box, 11, withAlpha(kBlack, 140));
        canvas.drawText("开流…", box, makeUiFont(12, 400), withAlpha(palette.accent, 255), kCentred);
    }
}

void paintPin(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    const win::Rect& pin = view.layout.pin;
    const bool hovered = view.hoverPart == kPartPin;
    // Pinned is the stronger look: its fill has alpha 90 even under the mouse, against 40 for
    // hover alone. With neither, the icon stands without a box.
    if (view.topmost || hovered)
        canvas.fillRoundRect(toF(pin), 6, withAlpha(palette.highlight, view.topmost ? 90 : 40));
    const win::Argb colour = view.topmost || hovered ? withAlpha(palette.highlight, 255) : withAlpha(palette.icon, 200);
    const win::Pen pen = roundPen(colour, 1.6f);
    const float cx = float(pin.left + pin.right) / 2;
    const float cy = middleY(pin);
    // The head is a circle 7 pixels across, centred 1.5 above the middle, so its lowest point is
    // cy - 5 + 7 = cy + 2, exactly where the needle begins.
    canvas.strokeEllipse({cx - 3.5f, cy - 1.5f - 3.5f, 7, 7}, pen);
    canvas.drawLine({cx, cy + 2}, {cx, cy + 7}, pen);
}

void paintTitle(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    // A title too long for its rectangle is cut with an ellipsis rather than running into the
    // chips.
    canvas.drawText(chromeTitle(view.deviceId, view.status.firstFrameShown), toF(view.layout.title),
                    makeUiFont(14, 700), withAlpha(palette.titleText, 255),
                    win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_END_ELLIPSIS);
}

// A chip of the strip: its box, a check box at the left and the text in the rest.
void paintChip(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette, const win::Rect& chip,
               win::Argb box, bool ticked, std::string_view text, win::Argb textColour)
{
    canvas.fillRoundRect(toF(chip), 10, box);
    // The check box is 12 pixels wide and starts 6 from the left, so it ends at 18 and the text
    // area at 20 leaves a gap of 2. Subtracting 6, half its height, centres it on the chip.
    drawChipBox(canvas, palette, view.dark, float(chip.left + 6), middleY(chip) - 6, ticked);
    const win::RectF textBox{float(chip.left + 20), float(chip.top), float(chip.right - chip.left - 20),
                             float(chip.height())};
    canvas.drawText(text, textBox, makeUiFont(12, 400), textColour, kCentred);
}

void paintChips(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    const bool masterHovered = view.hoverPart == kPartMasterChip;
    // The tick is fixed to true here, as no status field stands behind this chip; only the hover
    // changes its look.
    paintChip(canvas, view, palette, view.layout.masterChip, withAlpha(palette.accent, masterHovered ? 80 : 55), true,
              "主控", withAlpha(palette.highlight, 255));

    const bool syncHovered = view.hoverPart == kPartSyncChip;
    const bool sync = view.status.groupSync;
    // Ticked chips are tinted with the accent and unticked ones with white, so the state shows in
    // the box as well as in the tick. Hovering only raises the alpha.
    const win::Argb syncBox =
        sync ? withAlpha(palette.accent, syncHovered ? 90 : 55) : withAlpha(kWhite, syncHovered ? 70 : 48);
    paintChip(canvas, view, palette, view.layout.syncChip, syncBox, sync, "同步",
              withAlpha(sync ? palette.accent : palette.titleText, 255));
}

void paintQualityChip(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    static constexpr const char* names[] = {"低清", "标清", "超清"};
    const bool hovered = view.hoverPart == kPartQualityChip;
    const win::RectF chip = toF(view.layout.qualityChip);
    canvas.fillRoundRect(chip, 8, hovered ? withAlpha(palette.highlight, 70) : withAlpha(kWhite, 40));
    // While the stream is busy the level is hidden behind "…". The clamp keeps the index inside
    // the three names: a level of 5 reads the last one, -1 the first.
    const char* text = view.status.streamBusy ? "…" : names[std::clamp(view.status.qualityLevel, 0, 2)];
    canvas.drawText(text, chip, makeUiFont(12, 400), withAlpha(hovered ? palette.highlight : palette.qualityText, 255),
                    kCentred);
}

void paintClose(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    const win::Rect& close = view.layout.closeButton;
    const bool hovered = view.hoverPart == kPartClose;
    if (hovered)
        fillRoundRect(canvas, float(close.left), float(close.top + 2), float(close.width()), float(close.height() - 4),
                      8, withAlpha(palette.accent, 55));
    canvas.drawText("×", toF(close), makeUiFont(16, 700), withAlpha(hovered ? palette.highlight : palette.accent, 255),
                    kCentred);
}

void paintSideButtons(win::Canvas& canvas, const ChromeView& view, const ChromePalette& palette)
{
    static constexpr const char* labels[kSideButtonCount] = {"设置", "应用", "切换", "旋转", "粘贴", "主页", "多任务"};
    for (int k = 0; k < kSideButtonCount; ++k) {
        // Buttons with an empty rectangle are skipped, which also keeps their label from being
        // given a negative height.
        const win::Rect& b = view.layout.buttons[k];
        if (b.isEmpty())
            continue;
        const bool hovered = view.hoverPart == k;
        // Above 33 pixels a button gets the larger glyph and a 12 pixel label; at 33 or less the
        // label is 10 pixels.
        const bool tall = b.height() > 33;
        if (hovered)
            fillRoundRect(canvas, float(b.left + 1), float(b.top + 1), float(b.width() - 2), float(b.height() - 2), 8,
                          withAlpha(palette.highlight, view.dark ? 70 : 42));
        // a is the glyph centre's distance from the button's top and s the size handed to
        // drawSideGlyph. The label starts one pixel below their sum: at 22 for a tall button (11 +
        // 10 + 1), at 17 for a low one (9 + 7 + 1). Hovering enlarges the glyph and moves the
        // label down with it, to 23 and 19.
        const int a = tall ? 11 : hovered ? 10 : 9;
        const int s = tall ? (hovered ? 11 : 10) : hovered ? 8 : 7;
        drawSideGlyph(canvas, k, float(b.left + b.right) / 2, float(b.top + a),
                      hovered ? withAlpha(palette.highlight, 255) : withAlpha(palette.icon, 240), float(s));
        // The label area is one pixel wider than the button on both sides, giving the text
        // slightly more room before the ellipsis.
        const win::RectF label{float(b.left - 1), float(b.top + a + s + 1), float(b.width() + 2),
                               float(b.bottom - (b.top + a + s + 1))};
        canvas.drawText(labels[k], label, makeUiFont(tall ? 12 : 10, 600),
                        withAlpha(hovered ? palette.highlight : palette.icon, 255), kCentred | win::DT_END_ELLIPSIS);
    }
}

}  // namespace

std::string chromeTitle(const std::string& deviceId, bool firstFrameShown)
{
    std::string title = "iPhone(" + (deviceId.empty() ? std::string("-") : deviceId) + ")";
    if (!firstFrameShown)
        title += " · 正在连接…";
    return title;
}

void paintChrome(win::Canvas& canvas, const ChromeView& view)
{
    const ChromePalette palette = chromePalette(view.dark);
    // The body must come first because it covers everything under it. A clip set by the caller
    // limits all the layers alike, so repainting a part gives the same pixels as repainting the
    // whole.
    paintBody(canvas, view, palette);
    paintStrip(canvas, view, palette);
    paintColumn(canvas, view, palette);
    paintStats(canvas, view, palette);
    paintPin(canvas, view, palette);
    paintTitle(canvas, view, palette);
    paintChips(canvas, view, palette);
    paintQualityChip(canvas, view, palette);
    paintClose(canvas, view, palette);
    paintSideButtons(canvas, view, palette);
}

void fillRoundRect(win::Canvas& canvas, float x, float y, float w, float h, float radius, win::Argb colour)
{
    canvas.fillRoundRect({x, y, w, h}, radius, colour);
}

void strokeRoundRect(win::Canvas& canvas, float x, float y, float w, float h, float radius, win::Argb colour,
                     float penWidth)
{
    canvas.strokeRoundRect({x, y, w, h}, radius, win::Pen{.colour = colour, .width = penWidth});
}

void drawChipBox(win::Canvas& canvas, const ChromePalette& palette, bool dark, float x, float y, bool on)
{
    if (!on) {
        strokeRoundRect(canvas, x, y, 12, 12, 3, withAlpha(palette.qualityText, 200), 1.2f);
        return;
    }
    fillRoundRect(canvas, x, y, 12, 12, 3, withAlpha(palette.accent, 255));
    win::Path tick;
    // The tick goes from the left middle down to (5, 8.5) and up to (9.5, 3.5), inside the 12 x 12
    // box even with its 1.8 pixel pen.
    tick.addLines({{x + 2.5f, y + 6}, {x + 5, y + 8.5f}, {x + 9.5f, y + 3.5f}});
    // These colours already carry full alpha in their top byte, so they do not go through
    // withAlpha. The tick is near black in the dark theme and white otherwise.
    canvas.strokePath(tick, roundPen(dark ? 0xFF12100E : 0xFFFFFFFF, 1.8f));
}

}  // namespace kvcast
