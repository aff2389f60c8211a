/*
 * Works out thumbnail sizes and draws the pictures for them: each one is painted on an RGB32 image
 * of the given size, with text scaled to its height, and then encoded to JPEG in memory by
 * encodeJpeg().
 */
#include "thumbs/thumb_picture.h"

#include <QBuffer>
#include <QFont>
#include <QImageWriter>
#include <QPainter>

namespace kvsim {

namespace {

constexpr int kMinSide = 16;
constexpr int kJpegQuality = 70;

int evenAtLeastMin(double side)
{
    return qMax(kMinSide, int(side) & ~1);
}

}  // namespace

QSize thumbSizeForScale(int scalePercent)
{
    return {evenAtLeastMin(kScreenWidth * scalePercent / 100.0), evenAtLeastMin(kScreenHeight * scalePercent / 100.0)};
}

QSize thumbSizeForWidth(int width)
{
    // The height follows from the requested width before rounding: 400 gives 711.47, so 400 x 710.
    return {evenAtLeastMin(width), evenAtLeastMin(double(width) * kScreenHeight / kScreenWidth)};
}

QByteArray thumbJpeg(const QString& sbid, const DeviceScreen& screen, QSize size, quint64 frame, const QDateTime& now)
{
    QImage image(size, QImage::Format_RGB32);
    // The hue comes from the id alone, so a device keeps its colour across frames and sizes.
    image.fill(QColor::fromHsv(int(qHash(sbid) % 360), 120, 90));
    {
        // In a block of its own so that painting has ended before the image is encoded.
        QPainter p(&image);
        const int line = qMax(8, size.height() / 12);
        QFont font;
        font.setPixelSize(line);
        p.setFont(font);
        p.setPen(Qt::white);
        const int w = size.width();
        p.drawText(QRect(0, line / 2, w, line * 3 / 2), Qt::AlignCenter, sbid);
        p.drawText(QRect(0, line * 2, w, line * 3 / 2), Qt::AlignCenter,
                   now.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
        p.drawText(QRect(0, line * 7 / 2, w, line * 3 / 2), Qt::AlignCenter, QStringLiteral("#%1").arg(frame));
        p.setPen(QColor(230, 230, 240));
        p.drawText(QRect(0, size.height() - line * 2, w, line * 3 / 2), Qt::AlignCenter, screen.foreground);
    }
    return encodeJpeg(image);
}

QByteArray placeholderJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(72, 72, 80));
    {
        QPainter p(&image);
        QFont font;
        font.setPixelSize(qMax(8, size.height() / 16));
        p.setFont(font);
        p.setPen(QColor(200, 200, 210));
        p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("暂无画面"));
    }
    return encodeJpeg(image);
}

QByteArray encodeJpeg(const QImage& image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    writer.write(image);
    return jpeg;
}

}  // namespace kvsim
