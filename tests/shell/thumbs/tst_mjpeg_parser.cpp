// The MJPEG cutter on streams of known parts, fed in many chunkings: by length, by markers, with
// malformed parts in between, with a part bigger than the receive cut-off, and under the caps.
#include "devices/mjpeg_parser.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

using Parts = QList<QByteArray>;

// The length is passed as text and need not match the payload, which is how the malformed parts
// below are made.
QByteArray partOf(const QByteArray& payload, const QByteArray& length)
{
    return "--kvthumb\r\nContent-Type: image/jpeg\r\nContent-Length: " + length + "\r\n\r\n" + payload + "\r\n";
}

QByteArray partOf(const QByteArray& payload)
{
    return partOf(payload, QByteArray::number(payload.size()));
}

// Looks like a JPEG to the marker search, and holds both markers inside as entropy data may not.
QByteArray payload(int n, int size = 200)
{
    // The first bytes, 16 for a one-digit n, hold an end marker, so a cutter going by markers
    // alone would stop there. Letters then fill up to size - 2 and the end marker completes it:
    // for 100 bytes, 98 and 2. The letters shift with n, which keeps the payloads apart.
    QByteArray bytes = "\xFF\xD8" + QByteArray::number(n) + " \xFF\xD9 inner \xFF\xD8 ";
    while (bytes.size() < size - 2)
        bytes.append(char('a' + (bytes.size() + n) % 26));
    return bytes + "\xFF\xD9";
}

// Bytes with no 0xFF and no header name: nothing in them can be taken for a frame.
QByteArray garbage(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The remainder by 255 runs from 0 to 254, so the byte 255 cannot occur.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) % 255);
    return bytes;
}

// One parser takes the whole stream, and the sizes repeat in turn: {13, 1, 400} cuts 13, 1, 400,
// 13 and so on, with the last piece shortened to what is left. The sink copies each part, because
// a view does not own its bytes.
Parts feedInChunks(const QByteArray& stream, const QList<qsizetype>& sizes)
{
    MjpegParser parser;
    Parts parts;
    const auto sink = [&parts](QByteArrayView jpeg) { parts.append(jpeg.toByteArray()); };
    qsizetype at = 0;
    for (qsizetype i = 0; at < stream.size(); ++i) {
        const qsizetype n = std::min(sizes.at(i % sizes.size()), stream.size() - at);
        parser.feed(QByteArrayView(stream).sliced(at, n), sink);
        at += n;
    }
    return parts;
}

// Chunkings under the receive cut-off: tiny, odd, uneven and large.
QList<QPair<QString, QList<qsizetype>>> chunkings()
{
    QList<qsizetype> random;
    // A fixed seed gives the same chunks in every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    // Sizes run from 1 to 40000. A size of 0 would never move feedInChunks() forward.
    for (int i = 0; i < 64; ++i)
        random << 1 + generator.bounded(40000);
    return {{QStringLiteral("1 byte"), {1}},
            {QStringLiteral("7 bytes"), {7}},
            {QStringLiteral("13, 1, 400"), {13, 1, 400}},
            {QStringLiteral("random"), random},
            {QStringLiteral("64 KiB"), {64 * 1024}},
            {QStringLiteral("just under the cut-off"), {MjpegParser::kBufferCap - 1}}};
}

}  // namespace

class TestMjpegParser : public QObject {
    Q_OBJECT

private slots:
    void sameParts_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Parts>("expected");

        // Five parts of 100, 197, 294, 391 and 488 bytes. The markers inside them would cut them
        // short if the length were not followed.
        QByteArray byLength;
        Parts five;
        for (int n = 0; n < 5; ++n) {
            byLength += partOf(payload(n, 100 + n * 97));
            five << payload(n, 100 + n * 97);
        }
        QTest::newRow("parts cut by length, markers inside") << byLength << five;

        // No headers here, so the markers alone decide. The garbage between the frames holds no
        // 0xFF and cannot start one.
        QByteArray markers;
        Parts three;
        for (int n = 0; n < 3; ++n) {
            const QByteArray jpeg = "\xFF\xD8 frame " + QByteArray::number(n) + " \xFF\xD9";
            markers += garbage(50) + jpeg;
            three << jpeg;
        }
        QTest::newRow("bare JPEGs cut by markers") << markers << three;

        // Lengths that are no number, zero, negative or far too big each have to be given up
        // without losing the next good part. Believing 99999999 would swallow the rest of the
        // stream.
        QByteArray malformed = partOf(payload(1));
        malformed += partOf(garbage(300), "abc");
        malformed += partOf(QByteArray(), "0");
        malformed += partOf(garbage(300), "-5");
        malformed += partOf(garbage(300), "99999999");
        malformed += partOf(payload(2));
        malformed += garbage(900);
        malformed += partOf(payload(3));
        QTest::newRow("malformed parts between good ones") << malformed << Parts{payload(1), payload(2), payload(3)};

        // The delimiter line differs from the one in partOf(), so the cutter may not depend on one
        // fixed name.
        QByteArray spaced = "--b\r\nContent-Length:    " + QByteArray::number(payload(4).size())
            + "  \r\nX-Other: 1\r\n\r\n" + payload(4) + "\r\n\r\n\r\n" + partOf(payload(5));
        QTest::newRow("blanks around the length, other headers, extra line ends")
            << spaced << Parts{payload(4), payload(5)};

        // Bigger than the receive cut-off but within the part limit: collected whole, and the stream
        // goes on after it.
        const QByteArray big = payload(6, 3 * 1024 * 1024);
        QTest::newRow("part bigger than the cut-off")
            << partOf(payload(7)) + partOf(big) + partOf(payload(8)) << Parts{payload(7), big, payload(8)};
    }

    void sameParts()
    {
        QFETCH(QByteArray, stream);
        QFETCH(Parts, expected);
        for (const auto& [name, sizes] : chunkings()) {
            if (stream.size() > 1024 * 1024 && sizes == QList<qsizetype>{1})
                continue;  // the same cuts as 7 bytes, a thousand times slower
            const Parts got = feedInChunks(stream, sizes);
            // Compared by hand, so that a failure names the chunking and the two counts instead of
            // printing whole payloads.
            QVERIFY2(got == expected,
                     qPrintable(QStringLiteral("chunking %1: %2 parts, expected %3")
                                    .arg(name)
                                    .arg(got.size())
                                    .arg(expected.size())));
        }
    }

    // The filter's answer for each announced part in turn ('y' wanted): parts passed over are never
    // delivered nor held, the wanted ones come whole, and malformed headers are not asked about.
    void partsPassedOver_data()
    {
        QTest::addColumn<QByteArray>("answers");
        QTest::newRow("none wanted") << QByteArray("nnnnnn");
        QTest::newRow("the first due after five") << QByteArray("nnnnny");
        QTest::newRow("every other") << QByteArray("ynynyn");
        QTest::newRow("all wanted") << QByteArray("yyyyyy");
    }

    void partsPassedOver()
    {
        QFETCH(QByteArray, answers);
        QByteArray stream;
        Parts expected;
        // A malformed part follows each good one. If the filter were asked about it too, the
        // answers would shift: "ynynyn" would then deliver the wrong parts.
        for (int n = 0; n < answers.size(); ++n) {
            const QByteArray jpeg = payload(n, 20000 + n * 331);
            stream += partOf(jpeg) + partOf(garbage(200), "abc");
            if (answers.at(n) == 'y')
                expected << jpeg;
        }
        for (const auto& [name, sizes] : chunkings()) {
            MjpegParser parser;
            Parts got;
            qsizetype asked = 0;
            bool heldWhilePassing = false;
            const auto sink = [&got](QByteArrayView jpeg) { got.append(jpeg.toByteArray()); };
            // Each call uses up one answer. The bound keeps at() within range if the parser asks
            // too often.
            const auto wanted = [&] { return asked < answers.size() && answers.at(asked++) == 'y'; };
            qsizetype at = 0;
            for (qsizetype i = 0; at < stream.size(); ++i) {
                const qsizetype n = std::min(sizes.at(i % sizes.size()), stream.size() - at);
                parser.feed(QByteArrayView(stream).sliced(at, n), sink, wanted);
                at += n;
                // Looked at after every chunk, since bytes held in the middle of a passed-over
                // part would be gone by the end of the stream.
                heldWhilePassing |= parser.bytesToPassOver() > 0 && parser.bufferedBytes() > 0;
            }
            QVERIFY2(got == expected, qPrintable(QStringLiteral("chunking %1: %2 parts").arg(name).arg(got.size())));
            // One question for each part in every chunking. Fed byte by byte, a parser that asked
            // again on each feed would use up the answers within the first part.
            QCOMPARE(asked, answers.size());
            QVERIFY2(!heldWhilePassing, qPrintable(name));
        }
    }

    // Each prefix leaves the parser waiting for something that never comes. Without a start marker
    // or a header the smaller claim applies: the limit is then kMarkerlessCap instead of
    // kBufferCap.
    void boundedWhateverArrives_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<qsizetype>("limit");
        QTest::newRow("no start marker") << QByteArray() << MjpegParser::kMarkerlessCap;
        QTest::newRow("start marker never ended") << QByteArray("\xFF\xD8") << MjpegParser::kBufferCap;
        QTest::newRow("header line never ended") << QByteArray("Content-Length: 12") << MjpegParser::kBufferCap;
        QTest::newRow("header block never ended") << QByteArray("Content-Length: 12\r\n") << MjpegParser::kBufferCap;
    }

    // Endless runaway input keeps the held bytes under the caps, and a good part after it still comes out.
    void boundedWhateverArrives()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(qsizetype, limit);
        MjpegParser parser;
        Parts parts;
        const auto sink = [&parts](QByteArrayView jpeg) { parts.append(jpeg.toByteArray()); };
        constexpr qsizetype kChunk = 64 * 1024;
        parser.feed(prefix, sink);
        const QByteArray chunk = garbage(kChunk);
        // 100 chunks of 64 KiB make 6.25 MiB. The check allows one chunk above the limit, because
        // a chunk may be taken in before the excess is dropped.
        for (int i = 0; i < 100; ++i) {
            parser.feed(chunk, sink);
            QVERIFY2(parser.bufferedBytes() <= limit + kChunk, qPrintable(QString::number(parser.bufferedBytes())));
        }
        QVERIFY(parts.isEmpty());
        parser.feed(partOf(payload(9)), sink);
        // Only the good part may come out, so the unfinished start or header from the prefix must
        // not have swallowed any of it.
        QCOMPARE(parts, Parts{payload(9)});
    }

    void resetDropsHalfParts()
    {
        MjpegParser parser;
        Parts parts;
        const auto sink = [&parts](QByteArrayView jpeg) { parts.append(jpeg.toByteArray()); };
        const QByteArray part = partOf(payload(1));
        // The part has 262 bytes: 60 of header, 200 of payload and the line end. Half is 131, so
        // the header is complete and 71 payload bytes have arrived. Without the reset, the missing
        // 129 would be taken from the start of the next part.
        parser.feed(QByteArrayView(part).first(part.size() / 2), sink);
        QVERIFY(parser.partOpen());
        parser.reset();
        QCOMPARE(parser.bufferedBytes(), 0);
        parser.feed(partOf(payload(2)), sink);
        QCOMPARE(parts, Parts{payload(2)});
    }
};

// The parser works on bytes alone, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestMjpegParser)
#include "tst_mjpeg_parser.moc"
