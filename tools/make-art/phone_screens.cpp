// The phone-screen pictures: a home screen with a clock and app tiles over a dune wallpaper.
#include "art.h"

#include <QFont>
#include <QPainter>

#include <cmath>

namespace art {
namespace {

// Both looks share one geometry; night only switches colours and opacities.
QImage phoneScreen(bool night)
{
    const int W = 390, H = 844;
    QImage image(W, H, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient wall(0, 0, 0, H);
    wall.setColorAt(0, night ? QColor("#101826") : QColor("#FCF3E4"));
    wall.setColorAt(0.6, night ? QColor("#1F2B42") : QColor("#F5DDB8"));
    wall.setColorAt(1, night ? QColor("#3A2E22") : QColor("#E9B677"));
    // The wallpaper covers every pixel, which the new image needs because its contents start
    // undefined.
    p.fillRect(image.rect(), wall);

    for (int i = 0; i < 5; ++i) {
        QPainterPath dune;
        // The baselines run from 0.62 to 0.94 of the height, about y 523 to 793, so each dune
        // starts lower and overlaps the one behind.
        const qreal base = H * (0.62 + 0.08 * i);
        dune.moveTo(0, base);
        for (int s = 1; s <= 20; ++s)
            dune.lineTo(W * s / 20.0, base - std::sin(s * 0.45 + i * 1.3) * (14 + 3 * i));
        dune.lineTo(W, H);
        dune.lineTo(0, H);
        dune.closeSubpath();
        QColor sand = night ? QColor(232, 163, 61) : QColor(255, 255, 255);
        // The dunes are translucent and add up where they overlap. At night opacity rises from 16
        // to 40 towards the front; by day it falls from 40 to 20.
        sand.setAlpha(night ? 16 + 6 * i : 40 - 5 * i);
        p.fillPath(dune, sand);
    }

    const QColor ink = night ? QColor("#FFF6E8") : QColor("#2C2620");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(28, 14, 80, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("9:41"));
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(W - 56, 21, 26, 11), 3, 3);
    p.setBrush(night ? QColor("#05070B") : QColor("#1C1917"));
    p.drawRoundedRect(QRectF(W / 2.0 - 60, 12, 120, 32), 16, 16);

    font.setPixelSize(76);
    font.setWeight(QFont::Light);
    p.setFont(font);
    // Text is drawn with the pen, which was switched off for the shapes above; without this line
    // the clock would not appear.
    p.setPen(ink);
    p.drawText(QRectF(0, 84, W, 96), Qt::AlignCenter, QStringLiteral("09:41"));
    font.setPixelSize(17);
    font.setWeight(QFont::Normal);
    p.setFont(font);
    p.drawText(QRectF(0, 176, W, 26), Qt::AlignCenter, QStringLiteral("Vantorin Cloud"));

    const QColor tiles[] = {QColor("#E8A33D"), QColor("#00C2A8"), QColor("#3D7BE8"), QColor("#E85D75"),
                            QColor("#8E6CEF"), QColor("#F0C060"), QColor("#2F6B4F"), QColor("#FF8A3D"),
                            QColor("#5AA9E6"), QColor("#C2782A"), QColor("#4DB6AC"), QColor("#D4A34A")};
    // Four tiles of 62 leave 142 of the 390 pixels, which makes five gaps of 28.4 including the
    // outer margins.
    const qreal tile = 62, gap = (W - 4 * tile) / 5.0;
    for (int i = 0; i < 12; ++i) {
        // Fills row by row: index 7 is row 1, column 3, so its tile starts at x 299.6 and y 346.
        const int r = i / 4, c = i % 4;
        const QRectF t(gap + c * (tile + gap), 250 + r * (tile + 34), tile, tile);
        QLinearGradient g(t.topLeft(), t.bottomLeft());
        g.setColorAt(0, tiles[i].lighter(118));
        g.setColorAt(1, tiles[i].darker(108));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(t, 15, 15);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(t.center(), 9, 9);
    }

    const QRectF dock(14, H - 118, W - 28, 92);
    p.setBrush(night ? QColor(255, 255, 255, 28) : QColor(255, 255, 255, 120));
    p.drawRoundedRect(dock, 30, 30);
    for (int c = 0; c < 4; ++c) {
        // 15 above and below a tile of 62 fill the dock's height of 92 exactly.
        const QRectF t(dock.left() + gap - 8 + c * (tile + gap), dock.top() + 15, tile, tile);
        // Stepping by 5 picks colours 0, 5, 10 and 3, so the four dock tiles all differ.
        p.setBrush(tiles[(c * 5) % 12]);
        p.drawRoundedRect(t, 15, 15);
    }
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(W / 2.0 - 68, H - 14, 136, 5), 2.5, 2.5);
    return image;
}

}  // namespace

bool drawPhoneScreens(const QString& assetsDir)
{
    // The dark picture is written first; if that fails, the light one is skipped.
    return save(phoneScreen(true), assetsDir + QStringLiteral("/phone-screen-dark.jpg"), 90)
        && save(phoneScreen(false), assetsDir + QStringLiteral("/phone-screen-light.jpg"), 90);
}

}  // namespace art
