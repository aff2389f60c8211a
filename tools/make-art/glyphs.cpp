// The small pictures: the login field icons, the payment marks, the mascot, the gold key and the
// window icon.
#include "art.h"

#include <QFont>
#include <QPainter>

namespace art {
namespace {

// The gradient spans the canvas height rather than the single stroke, so every line drawn with
// this pen takes its gold from its height: light at y 0, deep at y size.
QPen goldPen(qreal width, qreal size)
{
    return QPen(QBrush(goldGradient(nightGold(), QPointF(0, 0), QPointF(0, size))), width, Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

QImage phoneIcon()
{
    QImage image = transparentImage(36, 36);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(goldPen(2.6, 36));
    p.drawRoundedRect(QRectF(10, 3.5, 16, 29), 4, 4);
    p.drawLine(QPointF(15.5, 8), QPointF(20.5, 8));
    // With a round cap a single point becomes a dot as wide as the pen, 2.6 pixels.
    p.drawPoint(QPointF(18, 27.5));
    return image;
}

QImage lockIcon()
{
    QImage image = transparentImage(36, 36);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(goldPen(2.6, 36));
    p.drawRoundedRect(QRectF(7, 15.5, 22, 16.5), 3.5, 3.5);
    QPainterPath shackle;
    shackle.moveTo(11.5, 15.5);
    shackle.lineTo(11.5, 11);
    // The arc starts at the left middle of its box, at y 10.5, and the negative sweep takes it
    // clockwise over the top to the right middle, from where the next line drops to the body at y
    // 15.5.
    shackle.arcTo(QRectF(11.5, 4, 13, 13), 180, -180);
    shackle.lineTo(24.5, 15.5);
    p.drawPath(shackle);
    p.drawLine(QPointF(18, 22), QPointF(18, 26));
    return image;
}

// Both marks share the tile, shaded slightly from the given tone; chat chooses between the bubble
// with a tick and the written character.
QImage payMark(const QColor& tone, bool chat)
{
    const int S = 96;
    QImage image = transparentImage(S, S);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, S);
    g.setColorAt(0, tone.lighter(112));
    g.setColorAt(1, tone.darker(106));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, S - 4, S - 4), 22, 22);
    p.setBrush(Qt::white);
    if (chat) {
        // A speech bubble holding a tick: paid through the chat app.
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(20, 24, 56, 40), 18, 18);
        QPainterPath tail;
        tail.moveTo(32, 60);
        tail.lineTo(26, 74);
        tail.lineTo(44, 62);
        tail.closeSubpath();
        // Bubble and tail overlap, so they are united into one outline. Merely added to one path,
        // the overlap would be left unfilled under the default odd-even rule.
        p.drawPath(bubble.united(tail));
        // The tick uses the tile's own tone, so it looks cut out of the white bubble.
        p.setPen(QPen(tone, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(36, 44), QPointF(45, 52), QPointF(61, 35)}));
    } else {
        QFont font(QStringLiteral("WenQuanYi Micro Hei"));
        // A size in pixels keeps the character the same whatever the screen's dots per inch.
        font.setPixelSize(54);
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(Qt::white);
        // The box is 4 pixels shorter than the tile, which lifts the centred character by 2.
        p.drawText(QRectF(0, 0, S, S - 4), Qt::AlignCenter, QStringLiteral("支"));
    }
    return image;
}

// Zandrel, the sand creature of the empty states, as a gold line drawing.
QImage mascot()
{
    const int S = 256;
    QImage image = transparentImage(S, S);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below uses its own small units: a point (10, 44) lands at (47, 153.2). The scale
    // applies to the pen as well, so a width of 3.2 becomes about 7.4 pixels.
    p.translate(24, 52);
    p.scale(2.3, 2.3);
    p.setPen(QPen(QBrush(goldGradient(nightGold(), QPointF(0, 14), QPointF(0, 58))), 3.2, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    QPainterPath body;
    // Each moveTo lifts the pen, so one path holds the humped back, two legs, the hook at the
    // right and the ground line, all stroked in a single pass.
    body.moveTo(10, 44);
    body.quadTo(22, 18, 38, 34);
    body.quadTo(50, 14, 64, 32);
    body.quadTo(78, 24, 76, 44);
    body.moveTo(18, 44);
    body.lineTo(18, 54);
    body.moveTo(70, 44);
    body.lineTo(70, 54);
    body.moveTo(76, 30);
    body.quadTo(84, 26, 82, 36);
    body.moveTo(6, 58);
    body.quadTo(44, 52, 84, 58);
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#FFE98A"));
    p.drawEllipse(QPointF(79.5, 30.5), 1.3, 1.3);
    return image;
}

QImage goldKey()
{
    const int S = 96;
    QImage image = transparentImage(S, S);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    ring.addEllipse(QPointF(48, 28), 20, 20);
    QPainterPath hole;
    hole.addEllipse(QPointF(48, 28), 8, 8);
    QPainterPath shaft;
    shaft.addRoundedRect(QRectF(43, 44, 10, 46), 3, 3);
    shaft.addRoundedRect(QRectF(48, 66, 17, 8), 2.5, 2.5);
    shaft.addRoundedRect(QRectF(48, 79, 13, 8), 2.5, 2.5);
    // The shaft starts at y 44, inside the ring's lower edge at 48 but clear of the hole, which
    // ends at 36, so the union joins them without closing the hole.
    const QPainterPath key = ring.subtracted(hole).united(shaft);
    p.fillPath(key, goldGradient(nightGold(), QPointF(30, 6), QPointF(66, 92)));
    p.setPen(QPen(QColor("#8A5418"), 2));
    p.drawPath(key);
    p.setPen(QPen(QColor(255, 250, 220, 170), 2.5, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock: the
    // highlight runs from 100 to 170 degrees, the ring's upper left.
    p.drawArc(QRectF(33, 13, 30, 30), 100 * 16, 70 * 16);
    return image;
}

QImage windowIcon()
{
    // 256 is the largest side an ICO image can have.
    const int S = 256;
    QImage image = transparentImage(S, S);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(0, 0, 0, S);
    tile.setColorAt(0, QColor("#243249"));
    tile.setColorAt(1, QColor("#0E141F"));
    p.setPen(QPen(QColor(240, 200, 110, 120), 3));
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(6, 6, S - 12, S - 12), 56, 56);
    // 48 on each side of a 160 emblem adds up to 256, which centres it; the gradient runs from 48
    // to 208 to match the moved emblem.
    p.fillPath(emblemPath(160).translated(48, 48), goldGradient(nightGold(), QPointF(0, 48), QPointF(0, 208)));
    return image;
}

}  // namespace

bool drawGlyphs(const QString& assetsDir, const QString& iconsDir)
{
    // The suffix of each path decides the file format, and the first failed write ends the chain.
    return save(phoneIcon(), assetsDir + QStringLiteral("/icon-phone-gold.png"))
        && save(lockIcon(), assetsDir + QStringLiteral("/icon-lock-gold.png"))
        && save(payMark(QColor(0x07, 0xC1, 0x60), true), assetsDir + QStringLiteral("/pay-wechat.png"))
        && save(payMark(QColor(0x16, 0x77, 0xFF), false), assetsDir + QStringLiteral("/pay-alipay.png"))
        && save(mascot(), assetsDir + QStringLiteral("/logo-zandrel-gold.png"))
        && save(goldKey(), iconsDir + QStringLiteral("/key.png"))
        && save(windowIcon(), iconsDir + QStringLiteral("/app.ico"));
}

}  // namespace art
