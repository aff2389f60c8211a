/*
 * Supplies the parts the drawing code shares: two three-stop gold palettes, the gradient that
 * spreads one of them between two points, the emblem outline, a cleared canvas and the image
 * writer. The emblem comes back as a bare path at the origin, so the caller moves it into place
 * and fills it. A failed write is logged here and returned as false, which lets callers chain
 * their saves.
 */
#include "art.h"

#include <QDebug>
#include <QImageWriter>

namespace art {

Gold nightGold()
{
    return {QColor("#FFE98A"), QColor("#E8A33D"), QColor("#B8742A")};
}
Gold dayGold()
{
    return {QColor("#F5A340"), QColor("#E07A12"), QColor("#A8520A")};
}

QLinearGradient goldGradient(const Gold& gold, QPointF from, QPointF to)
{
    QLinearGradient g(from, to);
    g.setColorAt(0.0, gold.hi);
    g.setColorAt(0.55, gold.mid);
    g.setColorAt(1.0, gold.lo);
    return g;
}

QPainterPath emblemPath(qreal size)
{
    const qreal k = size;
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, k, k));

    // Two dune swathes across the lower half, each a band between two curves.
    auto swathe = [k](qreal y, qreal lift, qreal thickness) {
        QPainterPath band;
        // Starts and ends a tenth of the size outside the disc, so the cut runs right through the
        // rim on both sides.
        band.moveTo(-0.1 * k, (y + 0.06) * k);
        band.cubicTo(0.25 * k, (y - lift) * k, 0.55 * k, (y + lift * 0.6) * k, 1.1 * k, (y - lift * 0.4) * k);
        band.lineTo(1.1 * k, (y - lift * 0.4 + thickness) * k);
        band.cubicTo(0.55 * k, (y + lift * 0.6 + thickness) * k, 0.25 * k, (y - lift + thickness) * k, -0.1 * k,
                     (y + 0.06 + thickness) * k);
        band.closeSubpath();
        return band;
    };
    QPainterPath cut = swathe(0.56, 0.16, 0.055);
    cut.addPath(swathe(0.73, 0.12, 0.05));
    QPainterPath sun;
    sun.addEllipse(QPointF(0.68 * k, 0.30 * k), 0.085 * k, 0.085 * k);
    cut.addPath(sun);
    return disc.subtracted(cut);
}

QImage transparentImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::transparent);
    return image;
}

bool save(const QImage& image, const QString& path, int quality)
{
    QImageWriter writer(path);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        qWarning().noquote() << "cannot write" << path << ":" << writer.errorString();
        return false;
    }
    return true;
}

}  // namespace art
