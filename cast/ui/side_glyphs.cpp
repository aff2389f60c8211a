/*
 * Draws one of seven line icons by stroking shapes given in a small unit grid centred on the icon.
 * drawSideGlyph builds a Glyph from the canvas, centre, scale and pen, then picks the shape by
 * index. The shapes are written in units and turned into canvas coordinates by the Glyph helpers,
 * so they grow with the size while the pen width stays fixed.
 */
#include "cast/ui/side_glyphs.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace kvcast {

namespace win = kv::win;

namespace {

struct Glyph {
    win::Canvas& canvas;
    float cx;
    float cy;
    float u;
    win::Pen pen;

    // With u = 2 and the centre at (50, 50), the unit point (-5, 4) lands on (40, 58).
    win::PointF at(float x, float y) const { return {cx + x * u, cy + y * u}; }

    void line(float x1, float y1, float x2, float y2) const { canvas.drawLine(at(x1, y1), at(x2, y2), pen); }

    // All points go into one path, so the corners get the pen's round join; separate lines would
    // only meet with their caps.
    void polyline(const std::vector<win::PointF>& unitPoints, bool closed) const
    {
        win::Path path;
        std::vector<win::PointF> points;
        for (const win::PointF& p : unitPoints)
            points.push_back(at(p.x, p.y));
        path.addLines(points);
        if (closed)
            path.closeFigure();
        canvas.strokePath(path, pen);
    }

    // A box of w x h units centred on (x, y) units from the centre.
    win::RectF box(float x, float y, float w, float h) const
    {
        return {cx + (x - w / 2) * u, cy + (y - h / 2) * u, w * u, h * u};
    }
};

void gear(const Glyph& g)
{
    std::vector<win::PointF> star;
    for (int k = 0; k < 16; ++k) {
        // Sixteen vertices 22.5 degrees apart, alternating between radius 7 and 5, make a star
        // with eight teeth.
        const float angle = float(k) * std::numbers::pi_v<float> / 8;
        const float radius = k % 2 == 0 ? 7.0f : 5.0f;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    g.polyline(star, true);
    g.canvas.strokeEllipse(g.box(0, 0, 4.8f, 4.8f), g.pen);
}

void apps(const Glyph& g)
{
    constexpr float side = 4.6f;
    // Half the pitch: (4.6 + 2.2) / 2 = 3.4, so each square spans 1.1 to 5.7 units from the centre
    // lines, leaving a gap of 2.2.
    constexpr float offset = (side + 2.2f) / 2;
    for (float x : {-offset, offset})
        for (float y : {-offset, offset}) {
            win::Path square;
            square.addRectangle(g.box(x, y, side, side));
            g.canvas.strokePath(square, g.pen);
        }
}

void switchArrows(const Glyph& g)
{
    // Each arrow is one open stroke: the shaft to its tip, then back along a single barb. The
    // second is the first turned by 180 degrees.
    g.polyline({{-6.5f, -2.6f}, {6.5f, -2.6f}, {3.5f, -5.6f}}, false);
    g.polyline({{6.5f, 2.6f}, {-6.5f, 2.6f}, {-3.5f, 5.6f}}, false);
}

void rotate(const Glyph& g)
{
    win::Path phone;
    phone.addRoundRect(g.box(0, 0, 6, 9), 1.2f * g.u);
    g.canvas.strokePath(phone, g.pen);
    win::Path arc;
    // Starts at -20 degrees and sweeps 200, so it ends at 180, the left point (-6.5, 0) where the
    // head is drawn.
    arc.addArc(g.cx - 6.5f * g.u, g.cy - 6.5f * g.u, 13 * g.u, 13 * g.u, -20, 200);
    g.canvas.strokePath(arc, g.pen);
    // The arc ends at its left point heading up: the head points that way.
    g.polyline({{-8.6f, 1.4f}, {-6.5f, -0.7f}, {-4.4f, 1.4f}}, false);
}

void paste(const Glyph& g)
{
    win::Path board;
    board.addRoundRect(g.box(0, 0.5f, 9, 11), 1.2f * g.u);
    g.canvas.strokePath(board, g.pen);
    win::Path clip;
    // Spans -6.5 to -3.5 vertically and so straddles the board's top edge at -5.
    clip.addRoundRect(g.box(0, -5, 5, 3), 0.8f * g.u);
    g.canvas.strokePath(clip, g.pen);
    g.line(-2.5f, 0, 2.5f, 0);
    g.line(-2.5f, 3, 1.5f, 3);
}

void home(const Glyph& g)
{
    // The doorway is part of the same contour, stepping in between -1.6 and 1.6.
    g.polyline({{-4.8f, 5.5f},
                {-1.6f, 5.5f},
                {-1.6f, 2.0f},
                {1.6f, 2.0f},
                {1.6f, 5.5f},
                {4.8f, 5.5f},
                {4.8f, -0.6f},
                {0, -5.5f},
                {-4.8f, -0.6f},
                {-4.8f, 5.5f}},
               true);
}

void recentTasks(const Glyph& g)
{
    for (float y : {-4.0f, 0.0f, 4.0f})
        g.line(-5, y, 5, y);
}

}  // namespace

void drawSideGlyph(win::Canvas& canvas, int index, float cx, float cy, win::Argb colour, float size)
{
    const Glyph g{canvas, cx, cy, size / 7.5f,
                  win::Pen{.colour = colour, .width = 1.8f, .cap = win::LineCap::Round, .join = win::LineJoin::Round}};
    switch (index) {
    case 0:
        gear(g);
        break;
    case 1:
        apps(g);
        break;
    case 2:
        switchArrows(g);
        break;
    case 3:
        rotate(g);
        break;
    case 4:
        paste(g);
        break;
    case 5:
        home(g);
        break;
    case 6:
        recentTasks(g);
        break;
    default:
        break;
    }
}

}  // namespace kvcast
