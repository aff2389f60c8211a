// The Vantorin logo: the emblem beside a geometric wordmark, in the gold of each look.
#include "art.h"

#include <QPainter>
#include <QPainterPathStroker>

namespace art {
namespace {

// Centre lines of the capitals V A N T O R I N, cap height h, stroke w, from x = 0; returns the
// stroked and trimmed outline and the advance in `width`.
QPainterPath wordmark(qreal h, qreal w, qreal gap, qreal* width)
{
    QPainterPath lines;
    QPainterPath round;  // the O, stroked without trimming
    qreal x = 0;
    const qreal over = h * 0.3;  // diagonals run past the band and are trimmed flat

    auto diagonalV = [&](qreal left, qreal letterW, bool pointDown) {
        const qreal top = pointDown ? -over : h + over;
        const qreal tip = pointDown ? h + over * 0.15 : -over * 0.15;
        lines.moveTo(left + w / 2 - (pointDown ? 1 : -1) * 0, top);
        lines.lineTo(left + letterW / 2, tip);
        lines.lineTo(left + letterW - w / 2, top);
    };

    const qreal vW = h * 0.86;
    diagonalV(x, vW, true);
    x += vW + gap - h * 0.2;  // V and A lean into each other

    diagonalV(x, vW, false);
    x += vW + gap;

    const qreal nW = h * 0.74;
    auto letterN = [&](qreal left) {
        lines.moveTo(left + w / 2, h);
        lines.lineTo(left + w / 2, 0);
        lines.moveTo(left + w / 2, -over * 0.2);
        lines.lineTo(left + nW - w / 2, h + over * 0.2);
        lines.moveTo(left + nW - w / 2, h);
        lines.lineTo(left + nW - w / 2, 0);
    };
    letterN(x);
    x += nW + gap;

    const qreal tW = h * 0.72;
    lines.moveTo(x, w / 2);
    lines.lineTo(x + tW, w / 2);
    lines.moveTo(x + tW / 2, w / 2);
    lines.lineTo(x + tW / 2, h);
    x += tW + gap;

    const qreal oW = h;
    round.addEllipse(QRectF(x + w / 2, w / 2, oW - w, h - w));
    x += oW + gap;

    const qreal rW = h * 0.7;
    const qreal bowl = h * 0.54;
    lines.moveTo(x + w / 2, h);
    lines.lineTo(x + w / 2, w / 2);
    lines.lineTo(x + rW - bowl / 2, w / 2);
    lines.arcTo(QRectF(x + rW - bowl + w / 2, w / 2, bowl - w, bowl - w / 2), 90, -180);
    lines.lineTo(x + w / 2, bowl);
    lines.moveTo(x + rW * 0.42, bowl);
    lines.lineTo(x + rW * 0.42 + (h - bowl) * 0.72 * 1.3, bowl + (h - bowl) * 1.3);
    x += rW + gap;

    lines.moveTo(x + w / 2, 0);
    lines.lineTo(x + w / 2, h);
    x += w + gap;

    letterN(x);
    x += nW;

    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(2.5);
    QPainterPath band;
    band.addRect(QRectF(-w, 0, x + 2 * w, h));
    QPainterPath outline = stroker.createStroke(lines).united(stroker.createStroke(round)).intersected(band);
    *width = x;
    return outline.simplified();
}

// Sized 660 by 180 so that it fills the brand box of the top bar (132 by 36) and still reads in the
// login card.
QImage logo(const Gold& gold)
{
    const int W = 660, H = 180;
    QImage image = transparentImage(W, H);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal d = 150;
    const QRectF disc(8, (H - d) / 2, d, d);
    p.fillPath(emblemPath(d).translated(disc.topLeft()), goldGradient(gold, disc.topLeft(), disc.bottomLeft()));

    const qreal capH = 66, stroke = 12, gap = 16;
    qreal markW = 0;
    const QPainterPath mark = wordmark(capH, stroke, gap, &markW);
    const qreal left = disc.right() + 26;
    const qreal scale = std::min(1.0, (W - left - 10) / markW);
    const qreal top = (H - capH * scale) / 2;
    QTransform toText;
    toText.translate(left, top);
    toText.scale(scale, scale);
    p.fillPath(toText.map(mark), goldGradient(gold, QPointF(0, top), QPointF(0, top + capH * scale)));
    return image;
}

}  // namespace

bool drawLogos(const QString& assetsDir)
{
    return save(logo(nightGold()), assetsDir + QStringLiteral("/logo-vantorin-gold.png"))
        && save(logo(dayGold()), assetsDir + QStringLiteral("/logo-vantorin-day.png"));
}

}  // namespace art
