#pragma once
// Shared pieces of the shell's artwork: the two palettes, the emblem and saving.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QString>

namespace art {

// The gold of a look: light top, body, deep bottom.
struct Gold {
    QColor hi, mid, lo;
};

Gold nightGold();
Gold dayGold();

QLinearGradient goldGradient(const Gold& gold, QPointF from, QPointF to);

// The Vantorin emblem: a disc with two dune swathes and a small sun cut out, in a box of the given
// size at the origin (built at that size: boolean operations flatten curves at the scale they see).
QPainterPath emblemPath(qreal size);

QImage transparentImage(int w, int h);
bool save(const QImage& image, const QString& path, int quality = -1);

// Drawings, each written under the given folder; false when a file cannot be written.
bool drawLogos(const QString& assetsDir);
bool drawBackdrops(const QString& assetsDir);
bool drawPhoneScreens(const QString& assetsDir);
bool drawGlyphs(const QString& assetsDir, const QString& iconsDir);

}  // namespace art
