/*
 * Builds the address of a snapshot picture, checks that the downloaded bytes hold a usable JPEG
 * frame and names the saved file. The three functions are independent and keep no state. The JPEG
 * check reads marker segments and does not decode the image.
 */
#include "devices/snapshot_rules.h"

namespace {

constexpr qsizetype kMinJpegBytes = 100;

unsigned byteAt(const QByteArray& bytes, qsizetype i)
{
    // A plain char may be signed; without the cast 0xFF could widen to a huge number and fail
    // every marker test.
    return static_cast<unsigned char>(bytes.at(i));
}

// Needs i + 1 inside the array. The bytes 0x01 0x2C give 256 + 44 = 300.
unsigned bigEndian16(const QByteArray& bytes, qsizetype i)
{
    return (byteAt(bytes, i) << 8) | byteAt(bytes, i + 1);
}

bool standsAlone(unsigned marker)  // RSTn, SOI, EOI and TEM carry no length
{
    return (marker >= 0xD0 && marker <= 0xD9) || marker == 0x01;
}

bool isFrameHeader(unsigned marker)  // SOF0, SOF1, SOF2; lossless and arithmetic frames do not count
{
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2;
}

bool unsafeInFileName(QChar c)
{
    return c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c);
}

}  // namespace

QString snapshotPictureUrl(const QString& gatewayBase, const QString& signedUrl)
{
    if (signedUrl.startsWith(QLatin1String("http://")) || signedUrl.startsWith(QLatin1String("https://")))
        return signedUrl;
    QString base = gatewayBase;
    // Base "gw//" with "a.jpg" or "/a.jpg" gives "gw/a.jpg" both times.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + (signedUrl.startsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + signedUrl;
}

bool hasJpegFrame(const QByteArray& body)
{
    const qsizetype size = body.size();
    if (size < kMinJpegBytes || byteAt(body, 0) != 0xFF || byteAt(body, 1) != 0xD8)
        return false;
    qsizetype i = 2;
    // The furthest byte read below is i + 8, the low byte of a frame's width, so this bound covers
    // all reads in the loop.
    while (i + 8 < size) {
        if (byteAt(body, i) != 0xFF) {
            ++i;
            continue;
        }
        const unsigned marker = byteAt(body, i + 1);
        if (standsAlone(marker)) {
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so a segment at 2 with length 16
        // is followed by one at 20. A value below 2 cannot be valid.
        const qsizetype length = bigEndian16(body, i + 2);
        // The frame header's own segment must fit in the body too, not only the ones before it.
        if (length < 2 || i + 2 + length > size)
            return false;
        // After the length comes one precision byte, then height at i + 5 and width at i + 7.
        if (isFrameHeader(marker))
            return bigEndian16(body, i + 5) > 2 && bigEndian16(body, i + 7) > 2;
        i += 2 + length;
    }
    return false;
}

QString snapshotFileName(const QString& sbid, const QDateTime& localTime)
{
    QString id = sbid.trimmed();
    for (QChar& c : id)
        if (unsafeInFileName(c))
            c = u'_';
    return id + u'-' + localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".jpg");
}
