/*
 * Checks percentEncode, trimTrailing, toWide and toUtf8 on ordinary, empty and malformed input.
 * Most slots take their rows from the _data slot of the same name, while the lone surrogate slot
 * builds its single input itself. Columns that hold raw bytes are QByteArray, because a QString
 * would not keep bytes that are not valid UTF-8.
 */
#include "cast/net/text_codec.h"

#include <QTest>

class TestTextCodec : public QObject {
    Q_OBJECT

private slots:
    void percentEncode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("blank") << QByteArray("a b") << QByteArray("a%20b");
        QTest::newRow("slash") << QByteArray("a/b") << QByteArray("a%2Fb");
        QTest::newRow("unreserved kept") << QByteArray("AZaz09-._~") << QByteArray("AZaz09-._~");
        // A plus sign is escaped like other reserved characters, and a blank becomes %20 and not a
        // plus, as the first row shows.
        QTest::newRow("form syntax") << QByteArray("a=1&b+c%") << QByteArray("a%3D1%26b%2Bc%25");
        // One character is escaped byte by byte: its three UTF-8 bytes give three escapes.
        QTest::newRow("utf-8 bytes") << QByteArray("中") << QByteArray("%E4%B8%AD");
        // The length of 3 keeps the NUL in the array; without it the constructor would stop there
        // and hold only two bytes.
        QTest::newRow("controls and nul") << QByteArray("\r\n\0", 3) << QByteArray("%0D%0A%00");
        QTest::newRow("high byte") << QByteArray("\xff") << QByteArray("%FF");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void percentEncode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, encoded);
        QCOMPARE(QByteArray::fromStdString(kvcast::percentEncode(bytes.toStdString())), encoded);
    }

    void trimTrailing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chars");
        QTest::addColumn<QString>("trimmed");
        // The second column is a set of characters, not a suffix: slashes and backslashes go in
        // any mix until the "d" of "backend" stops the trimming.
        QTest::newRow("base url") << "https://h/backend/\\//"
                                  << "/\\"
                                  << "https://h/backend";
        QTest::newRow("gateway") << "http://gw:8080/ / "
                                 << "/ "
                                 << "http://gw:8080";
        QTest::newRow("nothing to trim") << "http://h/backend"
                                         << "/\\"
                                         << "http://h/backend";
        QTest::newRow("leading kept") << "/a/"
                                      << "/"
                                      << "/a";
        // Trimming may use up the whole text and then gives an empty string.
        QTest::newRow("all trimmed") << "///"
                                     << "/"
                                     << "";
        QTest::newRow("empty") << ""
                               << "/"
                               << "";
    }

    void trimTrailing()
    {
        QFETCH(QString, text);
        QFETCH(QString, chars);
        QFETCH(QString, trimmed);
        QCOMPARE(QString::fromStdString(kvcast::trimTrailing(text.toStdString(), chars.toStdString())), trimmed);
    }

    void utf8AndUtf16RoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "iPhone(123)";
        QTest::newRow("cjk") << "云机设备代理连不上";
        // This character takes four bytes in UTF-8 and a surrogate pair in UTF-16, so both
        // directions must handle the pair as one code point.
        QTest::newRow("beyond the BMP") << QString::fromUtf8("emoji \xF0\x9F\x98\x80 end");
        QTest::newRow("empty") << QString();
    }

    void utf8AndUtf16RoundTrip()
    {
        QFETCH(QString, text);
        const std::string utf8 = text.toStdString();
        const std::u16string wide = kvcast::toWide(utf8);
        // Qt's own conversions are the reference on both sides, so two errors in kvcast that
        // cancel each other would still show here.
        QCOMPARE(QString::fromStdU16String(wide), text);
        QCOMPARE(kvcast::toUtf8(wide), utf8);
    }

    void malformedInputBecomesReplacement_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QString>("wide");
        const QString bad(QChar(0xFFFD));
        // In these rows each byte that is no part of a valid sequence gives its own U+FFFD, and
        // the valid text around it stays.
        QTest::newRow("stray continuation") << QByteArray("a\x80z") << "a" + bad + "z";
        QTest::newRow("cut sequence at end") << QByteArray("a\xE4\xB8") << "a" + bad + bad;
        // Decoded loosely, C0 AF would give a slash; the overlong form is refused, with one
        // replacement for each of the two bytes.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << bad + bad;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << bad + bad + bad;
        // These four bytes would stand for U+110000, just past the last code point, so they give
        // four replacements.
        QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << bad + bad + bad + bad;
    }

    void malformedInputBecomesReplacement()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QString, wide);
        QCOMPARE(QString::fromStdU16String(kvcast::toWide(utf8.toStdString())), wide);
    }

    void loneSurrogateBecomesReplacement()
    {
        // The high surrogate is followed by a plain "b" and the low one has nothing before it to
        // pair with, so each becomes U+FFFD, which is EF BF BD in UTF-8. The expected literal is
        // split before the "b" because that letter would otherwise be read as a further hex digit
        // of the escape.
        const std::u16string lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
        QCOMPARE(kvcast::toUtf8(lone),
                 std::string("a\xEF\xBF\xBD"
                             "b\xEF\xBF\xBD"));
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_text_codec.moc"
