/*
 * Encodes an image as PNG into a byte array through an in-memory buffer.
 */
#include "state/png_bytes.h"

#include <QBuffer>

namespace kvsim {

QByteArray pngBytes(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

}  // namespace kvsim
