#pragma once
// Compares a payment code's PNG data URL with qrcodegen's matrix for the payload: 8 px per module,
// a 32 px white quiet zone, dark modules 0xFF101010.

#include <QImage>
#include <QString>

#include <qrcodegen.hpp>

inline QImage payCodeImage(const QString& dataUrl)
{
    const QString prefix = QStringLiteral("data:image/png;base64,");
    if (!dataUrl.startsWith(prefix))
        return {};
    return QImage::fromData(QByteArray::fromBase64(dataUrl.mid(prefix.size()).toLatin1()), "PNG");
}

// Empty when they match, else what differs.
inline QString payCodeMismatch(const QString& dataUrl, const QString& payload)
{
    const QImage image = payCodeImage(dataUrl);
    if (image.isNull())
        return QStringLiteral("not a PNG data URL");
    const auto code = qrcodegen::QrCode::encodeText(payload.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    const int modules = code.getSize();
    if (image.width() != modules * 8 + 64 || image.height() != image.width())
        return QStringLiteral("size %1x%2 for %3 modules").arg(image.width()).arg(image.height()).arg(modules);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int mx = (x - 32) / 8, my = (y - 32) / 8;
            const bool inCode = x >= 32 && y >= 32 && mx < modules && my < modules;
            const QRgb want = inCode && code.getModule(mx, my) ? 0xFF101010 : 0xFFFFFFFF;
            if (image.pixel(x, y) != want)
                return QStringLiteral("pixel %1,%2").arg(x).arg(y);
        }
    return {};
}
