// The pure rules of a device snapshot: the frame check of the picture, the join of the signed URL
// with the gateway base, and the file name.
#include "devices/snapshot_rules.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>

namespace {

// Builds FF, the marker byte, a big-endian length and the payload. The length counts its own two
// bytes but not the marker, so a payload of 64 bytes gets the length 66.
QByteArray segment(quint8 marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    // Starting from a QByteArray makes each plus append a byte; two chars added on their own would
    // give an int.
    return QByteArray{"\xff"} + char(marker) + char(length >> 8) + char(length & 0xff) + payload;
}

// The payload is 1 + 2 + 2 + 4 = 9 bytes, so the length field holds 11 and the whole segment takes
// 13 bytes. Height comes before width, as in the argument order.
QByteArray frameHeader(quint8 marker, int height, int width)
{
    QByteArray payload(1, char(8));  // precision, height, width, one component
    payload.append(char(height >> 8)).append(char(height & 0xff));
    payload.append(char(width >> 8)).append(char(width & 0xff));
    payload += QByteArray::fromHex("01011100");
    return segment(marker, payload);
}

// SOI, then the given segments, padded with a comment segment in front of them to total bytes.
QByteArray jpeg(const QByteArray& segments, int total = 120)
{
    const QByteArray head = QByteArray::fromHex("ffd8");
    // The 4 is the marker and length of the comment segment. For a total of 100 with a 13-byte
    // frame header and the 2-byte end marker, the padding is 100 - 17 - 4 = 79.
    const int padding = total - int(head.size() + segments.size()) - 4;
    return head + segment(0xfe, QByteArray(padding, 'c')) + segments;
}

// Gives the output of Qt's own JPEG writer, so the check also meets the segments a real encoder
// puts before the frame header.
QByteArray encoded(bool progressive)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

}  // namespace

class TestSnapshotRules : public QObject {
    Q_OBJECT

private slots:
    void frameCheck_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");

        const QByteArray eoi = QByteArray::fromHex("ffd9");
        // This row and the next hold the same frame and differ by one padding byte, which pins the
        // smallest accepted size at 100 bytes.
        QTest::newRow("baseline, 100 bytes") << jpeg(frameHeader(0xc0, 8, 8) + eoi, 100) << true;
        QTest::newRow("baseline, 99 bytes") << jpeg(frameHeader(0xc0, 8, 8) + eoi, 99) << false;
        QTest::newRow("extended") << jpeg(frameHeader(0xc1, 8, 8) + eoi) << true;
        QTest::newRow("progressive") << jpeg(frameHeader(0xc2, 8, 8) + eoi) << true;
        QTest::newRow("lossless only") << jpeg(frameHeader(0xc3, 8, 8) + eoi) << false;
        // A lossless frame header does not end the search: the walk goes on to the baseline one
        // behind it.
        QTest::newRow("lossless, then baseline")
            << jpeg(frameHeader(0xc3, 8, 8) + frameHeader(0xc0, 8, 8) + eoi) << true;
        // The row names give width x height, while frameHeader() takes the height first. Each side
        // must be at least 3, so a large other side does not help.
        QTest::newRow("2 x 1000") << jpeg(frameHeader(0xc0, 1000, 2) + eoi) << false;
        QTest::newRow("1000 x 2") << jpeg(frameHeader(0xc0, 2, 1000) + eoi) << false;
        QTest::newRow("3 x 3") << jpeg(frameHeader(0xc0, 3, 3) + eoi) << true;
        // The first two bytes are swapped for another marker, which keeps the size at 120 bytes,
        // so the start of the picture is what gets it refused.
        QTest::newRow("no SOI") << jpeg(frameHeader(0xc0, 8, 8) + eoi).mid(2).prepend("\xff\xe0") << false;
        // Markers D0 and 01 carry no length. Reading one after D0 would take the next bytes FF 01
        // as 65281 and jump past the end.
        QTest::newRow("fill bytes and markers without length")
            << jpeg(QByteArray::fromHex("00ffd0ff01") + frameHeader(0xc0, 8, 8) + eoi) << true;
        // A length of 1 cannot even cover its own two bytes, so the walk gives up although a good
        // frame header follows.
        QTest::newRow("segment length below 2")
            << jpeg(QByteArray::fromHex("ffe10001") + frameHeader(0xc0, 8, 8)) << false;
        // FF00 is a length of 65280 in a picture of 120 bytes.
        QTest::newRow("segment past the end")
            << jpeg(QByteArray::fromHex("ffe1ff00") + frameHeader(0xc0, 8, 8) + eoi) << false;
        // The frame header's own length counts as well: the viewer's looser walk would take this one.
        QByteArray overlong = jpeg(frameHeader(0xc0, 8, 8) + eoi);
        // The last 15 bytes are the 13-byte frame header and the end marker. Two bytes further on
        // lies the high byte of the length, which turns 11 into 0x400B, or 16395.
        overlong[overlong.size() - 15 + 2] = char(0x40);
        QTest::newRow("frame header past the end") << overlong << false;
        QTest::newRow("no frame header") << jpeg(segment(0xdb, QByteArray(64, 1)) + eoi) << false;
        QTest::newRow("encoded baseline") << encoded(false) << true;
        QTest::newRow("encoded progressive") << encoded(true) << true;
    }

    void frameCheck()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QCOMPARE(hasJpegFrame(body), accepted);
    }

    void pictureUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("signedUrl");
        QTest::addColumn<QString>("url");

        const QString gw = QStringLiteral("http://127.0.0.1:7000");
        QTest::newRow("absolute http") << gw << "http://cdn.example/p/1?sig=a"
                                       << "http://cdn.example/p/1?sig=a";
        QTest::newRow("absolute https") << gw << "https://cdn.example/p/1?sig=a"
                                        << "https://cdn.example/p/1?sig=a";
        // The join has exactly one slash, whether the signed path brings its own or not, and the
        // query is kept.
        QTest::newRow("relative, no slash") << gw << "phone-snapshot/1?sig=a" << gw + "/phone-snapshot/1?sig=a";
        QTest::newRow("relative, leading slash") << gw << "/phone-snapshot/1?sig=a" << gw + "/phone-snapshot/1?sig=a";
        QTest::newRow("base with trailing slashes") << gw + "//"
                                                    << "phone-snapshot/1" << gw + "/phone-snapshot/1";
        // The scheme is matched with its case, so this text is joined to the base like a relative
        // path.
        QTest::newRow("scheme in capitals is a path") << gw << "HTTP://x/1" << gw + "/HTTP://x/1";
    }

    void pictureUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, signedUrl);
        QFETCH(QString, url);
        QCOMPARE(snapshotPictureUrl(base, signedUrl), url);
    }

    void fileName_data()
    {
        QTest::addColumn<QString>("sbid");
        QTest::addColumn<QString>("name");

        QTest::newRow("plain, trimmed") << " 1234567 "
                                        << "1234567-20260102-030405.jpg";
        // Each forbidden character becomes one underscore, so different ids can end up with the
        // same name part.
        QTest::newRow("nine forbidden characters") << "a\\b/c:d*e?f\"g<h>i|j"
                                                   << "a_b_c_d_e_f_g_h_i_j-20260102-030405.jpg";
        // The characters U+0001 and tab give two underscores, and U+007F and U+0085 give two more.
        // Runs are not merged.
        QTest::newRow("control characters")
            << QStringLiteral("x\u0001\ty\u007f\u0085z") << "x__y__z-20260102-030405.jpg";
        QTest::newRow("dots and other text stay") << QStringLiteral("..设备.1") << "..设备.1-20260102-030405.jpg";
    }

    void fileName()
    {
        QFETCH(QString, sbid);
        QFETCH(QString, name);
        // The time is passed in, so the stamp is fixed; month, day and hour show the padding with
        // zeros.
        QCOMPARE(snapshotFileName(sbid, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))), name);
    }
};

QTEST_GUILESS_MAIN(TestSnapshotRules)
#include "tst_snapshot_rules.moc"
