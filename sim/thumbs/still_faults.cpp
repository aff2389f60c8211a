#include "thumbs/still_faults.h"

#include "thumbs/thumb_picture.h"

#include <QImage>

namespace kvsim {

namespace {

// SOI, a comment padding the file to total bytes, a baseline frame header of 8 x 8, EOI.
QByteArray tinyJpeg(int total)
{
    const QByteArray frame = QByteArray::fromHex("ffc0000b080008000801011100");
    const int comment = total - 2 - frame.size() - 2 - 4;
    QByteArray bytes = QByteArray::fromHex("ffd8ffe3");
    bytes += char((comment + 2) >> 8);
    bytes += char((comment + 2) & 0xff);
    bytes += QByteArray(comment, 'k');
    return bytes + frame + QByteArray::fromHex("ffd9");
}

// A real picture whose frame headers are all turned into lossless ones (SOF3).
QByteArray losslessJpeg()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes = encodeJpeg(image);
    for (qsizetype i = bytes.indexOf("\xff\xc0"); i >= 0; i = bytes.indexOf("\xff\xc0", i + 2))
        bytes[i + 1] = char(0xc3);
    return bytes;
}

QByteArray thinJpeg()
{
    QImage image(2, 1000, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    return encodeJpeg(image);
}

}  // namespace

QByteArray faultyStill(const QString& fault)
{
    if (fault == QLatin1String("short"))
        return tinyJpeg(99);
    if (fault == QLatin1String("lossless"))
        return losslessJpeg();
    return thinJpeg();
}

}  // namespace kvsim
