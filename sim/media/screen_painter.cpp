#include "media/screen_painter.h"

#include <QFont>
#include <QPainter>

namespace kvsim {

namespace {

void drawHome(QPainter& p, const QRectF& area)
{
    constexpr int kColumns = 4;
    constexpr int kRows = 5;
    // Rows are also spaced by this width, at 1.2 cells, so the area's height plays no part in the
    // grid.
    const qreal cell = area.width() / kColumns;
    const qreal icon = cell * 0.62;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const int i = r * kColumns + c;
            // Steps the hue by 47 degrees per icon so neighbours differ: icon 8 gives 376, which
            // wraps to 16.
            const QColor color = QColor::fromHsv((i * 47) % 360, 150, 230);
            const QRectF box(area.left() + c * cell + (cell - icon) / 2,
                             area.top() + r * cell * 1.2 + (cell - icon) / 2, icon, icon);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(box, icon * 0.22, icon * 0.22);
        }
    }
}

void drawTouches(QPainter& p, const ScreenScene& scene, QSize size)
{
    // Touches are stored in the fixed touch space, so they are scaled to the picture: at 375
    // pixels wide sx is 0.5 and x 600 lands at 300.
    const qreal sx = qreal(size.width()) / kTouchSpaceWidth;
    const qreal sy = qreal(size.height()) / kTouchSpaceHeight;
    const qreal radius = qMax(4.0, size.width() / 40.0);
    for (qsizetype i = 0; i < scene.touches.size(); ++i) {
        const TouchRecord& t = scene.touches.at(i);
        // The list has the newest last; that one is drawn nearly opaque and the earlier ones
        // faded.
        const bool newest = i == scene.touches.size() - 1;
        const QPointF at(t.x * sx, t.y * sy);
        p.setPen(QPen(QColor(255, 255, 255, newest ? 255 : 120), 2));
        p.setBrush(QColor(255, 60, 60, newest ? 220 : 90));
        p.drawEllipse(at, radius, radius);
    }
}

}  // namespace

void paintScreen(QImage& image, const ScreenScene& scene, quint64 frame, const QDateTime& now)
{
    const QSize size = image.size();
    image.fill(QColor(24, 40, 72));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();
    const int line = qMax(8, h / 40);

    QFont font;
    font.setPixelSize(line);
    p.setFont(font);
    p.setPen(Qt::white);
    const QRect status(line / 2, 0, w - line, line * 3 / 2);
    p.drawText(status, Qt::AlignLeft | Qt::AlignVCenter, now.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    p.drawText(status, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("#%1").arg(frame));
    p.drawText(QRect(line / 2, line * 3 / 2, w - line, line * 3 / 2), Qt::AlignLeft | Qt::AlignVCenter, scene.sbid);

    const QRectF body(line / 2.0, line * 4.0, w - line, h - line * 9.0);
    const QString foreground = scene.screen.foreground;
    if (foreground == QLatin1String("home")) {
        drawHome(p, body);
    } else {
        p.setPen(Qt::white);
        p.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, foreground);
    }
    if (!scene.screen.pastedText.isEmpty()) {
        p.setPen(QColor(255, 230, 120));
        p.drawText(QRectF(line / 2.0, h - line * 4.5, w - line, line * 2.0), Qt::AlignLeft | Qt::AlignVCenter,
                   scene.screen.pastedText);
    }
    p.setPen(QColor(200, 200, 210));
    p.drawText(QRectF(line / 2.0, h - line * 2.0, w - line, line * 1.5), Qt::AlignCenter,
               QStringLiteral("reboots %1").arg(scene.screen.reboots));
    drawTouches(p, scene, size);
}

}  // namespace kvsim
