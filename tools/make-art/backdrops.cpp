// The login backgrounds: a desert under the night sky and under the day sun, with a small fleet of
// cloud phones floating over the dunes on the right, where the login card leaves room.
#include "art.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <random>

namespace art {
namespace {

// Every painter below works in these canvas pixels; a change of size moves what is given as a
// fraction but not the fixed lengths such as dune heights and ripple steps.
constexpr int kW = 1920;
constexpr int kH = 1200;

// Filled by position in nightLook() and dayLook(), so a field added or moved here must be added or
// moved in both lists at the same place.
struct Look {
    bool night;
    QColor skyTop, skyMid, skyLow;
    QColor glow;  // warm light over the horizon
    QColor orb, orbHalo;  // moon or sun
    QColor dunes[4];  // back to front
    QColor crest;  // rim light on the crests
    QColor phoneBody, phoneEdge, screenTop, screenBottom, phoneShadow;
};

Look nightLook()
{
    return {true,
            QColor("#0B111C"),
            QColor("#16213A"),
            QColor("#2A3450"),
            QColor(232, 163, 61, 60),
            QColor("#F6E3A8"),
            QColor(240, 215, 140, 70),
            {QColor("#1E2A40"), QColor("#262A3A"), QColor("#2F2A2C"), QColor("#3A2E22")},
            QColor(240, 200, 110, 150),
            QColor("#121824"),
            QColor(240, 200, 110, 200),
            QColor("#2E3F5C"),
            QColor("#E8A33D"),
            QColor(0, 0, 0, 95)};
}

Look dayLook()
{
    return {false,
            QColor("#F9F5EE"),
            QColor("#F6ECDD"),
            QColor("#F1DCC0"),
            QColor(255, 190, 110, 70),
            QColor("#FFE2A8"),
            QColor(255, 200, 120, 90),
            {QColor("#EDD9BA"), QColor("#E6C597"), QColor("#DDB07A"), QColor("#D29A5E")},
            QColor(255, 250, 240, 190),
            QColor("#FFFFFF"),
            QColor(232, 135, 30, 140),
            QColor("#FFE3B8"),
            QColor("#F3A24B"),
            QColor(120, 70, 20, 45)};
}

// A dune ridge across the picture: a smooth crest line built from a few swells.
QPainterPath ridge(qreal baseY, qreal amp, qreal phase, qreal waves)
{
    // Samples 97 points from x -40 to 1960, about 21 pixels apart. The 40 pixels of overrun at
    // each side keep the line's round ends out of the picture.
    QPainterPath path;
    const int steps = 96;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        const qreal x = -40 + t * (kW + 80);
        // The three weights add up to 1, so the crest stays within amp of baseY: base 792 with amp
        // 70 gives 722 to 862. The sum is subtracted because y grows downwards.
        const qreal y = baseY
            - amp
                * (0.55 * std::sin(t * waves * M_PI + phase) + 0.30 * std::sin(t * waves * 2.3 * M_PI + phase * 1.7)
                   + 0.15 * std::sin(t * waves * 4.1 * M_PI + phase * 0.6));
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

QPainterPath filledBelow(const QPainterPath& crest)
{
    // Closes the crest into an area 10 pixels below the canvas and 40 beyond its sides, matching
    // the overrun of ridge(), so no edge but the crest shows.
    QPainterPath body = crest;
    body.lineTo(kW + 40, kH + 10);
    body.lineTo(-40, kH + 10);
    body.closeSubpath();
    return body;
}

void paintSky(QPainter& p, const Look& look)
{
    // The gradient ends at y 864; below that the last colour simply continues, mostly behind the
    // dunes.
    QLinearGradient sky(0, 0, 0, kH * 0.72);
    sky.setColorAt(0, look.skyTop);
    sky.setColorAt(0.55, look.skyMid);
    sky.setColorAt(1, look.skyLow);
    p.fillRect(QRect(0, 0, kW, kH), sky);

    QRadialGradient glow(QPointF(kW * 0.70, kH * 0.66), kW * 0.55);
    glow.setColorAt(0, look.glow);
    glow.setColorAt(1, Qt::transparent);
    p.fillRect(QRect(0, 0, kW, kH), glow);

    if (look.night) {
        // The fixed seed gives the same stars each time the same build runs, so redrawing does not
        // change the picture.
        std::mt19937 rng(20261017);
        std::uniform_real_distribution<qreal> ux(0, kW), uy(0, kH * 0.62), size(0.6, 1.9), alpha(0.25, 0.95);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 420; ++i) {
            const QPointF at(ux(rng), uy(rng));
            // Stars shrink and fade towards the horizon. At the lowest possible y, 744, the radius
            // factor is 1 - 744/1080, about 0.31, and the opacity factor is 0.4.
            const qreal r = size(rng) * (1.0 - at.y() / (kH * 0.9));
            QColor star(255, 246, 226);
            star.setAlphaF(alpha(rng) * (1.0 - 0.6 * at.y() / (kH * 0.62)));
            p.setBrush(star);
            p.drawEllipse(at, r, r);
        }
    }

    const QPointF orbAt(kW * 0.80, kH * 0.20);
    const qreal orbR = look.night ? 46 : 70;
    QRadialGradient halo(orbAt, orbR * 4.2);
    halo.setColorAt(0, look.orbHalo);
    halo.setColorAt(1, Qt::transparent);
    p.setBrush(halo);
    p.setPen(Qt::NoPen);
    p.drawEllipse(orbAt, orbR * 4.2, orbR * 4.2);
    QPainterPath orb;
    orb.addEllipse(orbAt, orbR, orbR);
    if (look.night) {
        QPainterPath bite;
        // A circle of 0.9 times the radius, shifted right and up, is cut from the moon and leaves
        // a crescent lit from the lower left. The day sun stays a full disc.
        bite.addEllipse(orbAt + QPointF(orbR * 0.42, -orbR * 0.22), orbR * 0.9, orbR * 0.9);
        orb = orb.subtracted(bite);
    }
    p.fillPath(orb, look.orb);
}

void paintDunes(QPainter& p, const Look& look)
{
    struct Layer {
        qreal base, amp, phase, waves;
    };
    const Layer layers[4] = {
        {kH * 0.66, 70, 0.4, 1.6}, {kH * 0.74, 80, 2.1, 1.3}, {kH * 0.84, 90, 4.0, 1.1}, {kH * 0.95, 110, 1.2, 0.9}};
    // The order matters: each dune is filled down to the bottom edge, so a nearer one has to be
    // painted over those behind it.
    for (int i = 0; i < 4; ++i) {
        const QPainterPath crest = ridge(layers[i].base, layers[i].amp, layers[i].phase, layers[i].waves);
        // The gradient starts at the highest point the crest can reach, 722 for the first layer,
        // so the lightest tone lies on the tops of the swells.
        QLinearGradient body(0, layers[i].base - layers[i].amp, 0, kH);
        body.setColorAt(0, look.dunes[i].lighter(look.night ? 118 : 104));
        body.setColorAt(1, look.dunes[i].darker(look.night ? 125 : 112));
        p.fillPath(filledBelow(crest), body);

        // Rim light along the crest, strongest towards the light source on the right.
        QLinearGradient rim(0, 0, kW, 0);
        QColor faint = look.crest;
        faint.setAlphaF(look.crest.alphaF() * 0.15);
        // The line keeps 15 percent of its opacity at both edges and peaks at x 1440, slightly
        // left of the orb at 1536.
        rim.setColorAt(0, faint);
        rim.setColorAt(0.75, look.crest);
        rim.setColorAt(1, faint);
        p.setPen(QPen(QBrush(rim), 1.6 + i * 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(crest);
    }

    // Wind ripples on the nearest dune.
    QColor ripple = look.crest;
    ripple.setAlphaF(look.crest.alphaF() * 0.28);
    p.setPen(QPen(ripple, 1.2, Qt::SolidLine, Qt::RoundCap));
    // Each ripple starts 14 lower and 37 further right than the one before and climbs 1.2 per
    // step. Adding k to the sine's phase keeps neighbours from running parallel.
    for (int k = 0; k < 9; ++k) {
        QPainterPath wave;
        const qreal y = kH * 0.965 + k * 14;
        const qreal x0 = kW * 0.40 + k * 37;
        wave.moveTo(x0, y);
        for (int s = 1; s <= 12; ++s)
            wave.lineTo(x0 + s * 70, y + std::sin(s * 0.9 + k) * 5 - s * 1.2);
        p.drawPath(wave);
    }
}

void paintPhone(QPainter& p, const Look& look, QPointF centre, qreal h, qreal tiltDeg, qreal glowAlpha)
{
    const qreal w = h * 0.49;
    // From here to restore() the origin is the phone's centre, so the tilt turns it about its own
    // middle and all rectangles are given relative to that point.
    p.save();
    p.translate(centre);
    p.rotate(tiltDeg);

    // Soft glow under the phone, drawn as nested translucent rounded rectangles.
    for (int i = 8; i >= 1; --i) {
        QColor shade = look.phoneShadow;
        // Each of the eight layers takes an eighth of the opacity, and they overlap most in the
        // middle, which makes the edge soft. With the night shadow at 95 of 255 and glowAlpha 1,
        // the stack builds up to about 0.32.
        shade.setAlphaF(shade.alphaF() * glowAlpha / 8.0);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        const qreal grow = i * 6;
        // The layers grow from 6 to 48 pixels beyond the body and sit 24 lower, so the shadow
        // falls mainly beneath the phone.
        p.drawRoundedRect(QRectF(-w / 2 - grow, -h / 2 - grow + 24, w + 2 * grow, h + 2 * grow), 34 + grow, 34 + grow);
    }

    const QRectF body(-w / 2, -h / 2, w, h);
    p.setBrush(look.phoneBody);
    p.setPen(QPen(look.phoneEdge, 2.2));
    p.drawRoundedRect(body, w * 0.16, w * 0.16);

    const QRectF screen = body.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06);
    QLinearGradient face(screen.topLeft(), screen.bottomRight());
    face.setColorAt(0, look.screenTop);
    face.setColorAt(1, look.screenBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRoundedRect(screen, w * 0.11, w * 0.11);

    // App tiles in a four by five grid, and the island at the top.
    const qreal tile = screen.width() * 0.16;
    // Four tiles take 0.64 of the screen width; the rest is split into five equal gaps of 0.072,
    // counting the two outer margins.
    const qreal gapX = (screen.width() - 4 * tile) / 5;
    QColor tileInk = look.night ? QColor(255, 246, 226, 70) : QColor(255, 255, 255, 150);
    p.setBrush(tileInk);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 4; ++c) {
            const QRectF t(screen.left() + gapX + c * (tile + gapX),
                           screen.top() + screen.height() * 0.16 + r * (tile + gapX * 1.2), tile, tile);
            p.drawRoundedRect(t, tile * 0.26, tile * 0.26);
        }
    p.setBrush(look.night ? QColor("#0B0E14") : QColor(40, 30, 20, 200));
    p.drawRoundedRect(QRectF(-w * 0.14, screen.top() + w * 0.035, w * 0.28, w * 0.07), w * 0.035, w * 0.035);
    p.restore();
}

QImage backdrop(const Look& look)
{
    // The format has no alpha channel and the pixels start undefined; paintSky() has to come first
    // because it covers the whole canvas.
    QImage image(kW, kH, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paintSky(p, look);
    paintDunes(p, look);
    paintPhone(p, look, QPointF(kW * 0.64, kH * 0.50), 300, -9, 1.0);
    paintPhone(p, look, QPointF(kW * 0.90, kH * 0.47), 280, 8, 0.9);
    // The largest phone is painted last, so it lies on top where its shadow meets those of its
    // neighbours.
    paintPhone(p, look, QPointF(kW * 0.77, kH * 0.42), 380, -1, 1.2);
    return image;
}

}  // namespace

bool drawBackdrops(const QString& assetsDir)
{
    // If the dark picture cannot be written, the light one is not drawn at all.
    return save(backdrop(nightLook()), assetsDir + QStringLiteral("/bg-login-dark.jpg"), 90)
        && save(backdrop(dayLook()), assetsDir + QStringLiteral("/bg-login-light.jpg"), 90);
}

}  // namespace art
