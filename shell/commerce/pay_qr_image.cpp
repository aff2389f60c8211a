/*
 * Draws a payment payload as a QR code in memory, returns it as a PNG data URL, and picks the
 * scanning hint.
 */
#include "commerce/pay_qr_image.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <qrcodegen.hpp>

#include <optional>

namespace {

constexpr int kModulePx = 8;
// Four modules at 8 px each, the margin the QR standard asks for; a change of module size has to
// change this too.
constexpr int kQuietPx = 32;

}  // namespace

QString makePayQrDataUrl(const QString& payload)
{
    if (payload.isEmpty())
        return {};
    const QByteArray text = payload.toUtf8();
    std::optional<qrcodegen::QrCode> code;
    try {
        code.emplace(qrcodegen::QrCode::encodeText(text.constData(), qrcodegen::QrCode::Ecc::MEDIUM));
    } catch (const qrcodegen::data_too_long&) {
        return {};
    }
    const int modules = code->getSize();
    // The smallest code has 21 modules a side: 21 * 8 + 2 * 32 = 232 px.
    const int side = modules * kModulePx + 2 * kQuietPx;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // Scoped so that the painter has ended before the image is saved.
        QPainter painter(&image);
        const QColor dark = QColor::fromRgba(0xFF101010);
        for (int y = 0; y < modules; ++y)
            for (int x = 0; x < modules; ++x)
                if (code->getModule(x, y))
                    painter.fillRect(kQuietPx + x * kModulePx, kQuietPx + y * kModulePx, kModulePx, kModulePx, dark);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QString payQrHintFor(const QString& payload)
{
    const QString lower = payload.toLower();
    // A payload that names neither gets the Alipay hint, including one of an unknown kind.
    return lower.contains(QLatin1String("wxpay")) || lower.contains(QLatin1String("weixin"))
        ? QStringLiteral("请用微信扫码付款")
        : QStringLiteral("请用支付宝扫码付款");
}
