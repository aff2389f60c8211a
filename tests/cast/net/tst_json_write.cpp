// The writers: a value can hold anything and still lands, unchanged, in the member it was given.
#include "cast/net/json_write.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <clocale>
#include <limits>

using kvcast::JsonObject;

// Checks the writer from two sides. Some tests compare the exact text, which fixes member order,
// escapes and number format, while the test with hostile values reads the message back through
// Qt's own JSON parser, so a mistake in the writer cannot hide behind a matching one in a reader
// of the same project.
class TestJsonWrite : public QObject {
    Q_OBJECT

private slots:
    void escape_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("plain") << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("quote") << QByteArray("a\"b") << QByteArray("a\\\"b");
        QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("a\\\\b");
        QTest::newRow("named controls") << QByteArray("\b\f\n\r\t") << QByteArray("\\b\\f\\n\\r\\t");
        // 0x7f is escaped like the characters below 0x20, although JSON does not require it.
        QTest::newRow("other controls") << QByteArray("\x01\x1f\x7f", 3) << QByteArray("\\u0001\\u001f\\u007f");
        // The explicit length keeps the NUL and the b after it in the text; without it the row
        // would only test "a".
        QTest::newRow("nul") << QByteArray("a\0b", 3) << QByteArray("a\\u0000b");
        QTest::newRow("utf-8 kept") << QByteArray("云机") << QByteArray("云机");
        // Neither 0xff nor a lone 0xe4 forms a character, so each becomes its own U+FFFD, the
        // three bytes EF BF BD.
        QTest::newRow("broken utf-8 replaced") << QByteArray("a\xff\xe4") << QByteArray("a\xEF\xBF\xBD\xEF\xBF\xBD");
        QTest::newRow("slash kept") << QByteArray("ws://h/a") << QByteArray("ws://h/a");
    }

    void escape()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, escaped);
        QCOMPARE(QByteArray::fromStdString(kvcast::jsonEscape(text.toStdString())), escaped);
    }

    // Values meant to break out of their string: each must come back as its own member's value,
    // with no member added or lost.
    void hostileValuesCannotChangeTheMessage_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("close and add member") << QByteArray("x\",\"cmd\":\"open_cast");
        QTest::newRow("close object") << QByteArray("x\"}}");
        // Unescaped, this final backslash would escape the closing quote that the writer adds, and
        // the string would run on into the next member.
        QTest::newRow("escape the quote") << QByteArray("x\\");
        QTest::newRow("newline") << QByteArray("line1\nline2\r\n");
        QTest::newRow("nul in the middle") << QByteArray("a\0\",\"b", 6);
        // The lambda builds characters 1 to 31 in place as the row's value. NUL is left out here,
        // as the row above covers it.
        QTest::newRow("all controls") << [] {
            QByteArray all;
            for (char c = 1; c < 32; ++c)
                all += c;
            return all;
        }();
        QTest::newRow("cjk") << QByteArray("控机会话已被其他客户端接管。");
    }

    void hostileValuesCannotChangeTheMessage()
    {
        QFETCH(QByteArray, value);
        // The value goes in twice, once at the top level and once in a nested object, because the
        // nested text must be inserted as an object and not escaped a second time.
        const std::string text = JsonObject()
                                     .add("cmd", "ctrl")
                                     .add("sync", 1)
                                     .add("text", value.toStdString())
                                     .add("body", JsonObject().add("token", value.toStdString()))
                                     .text();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        // QJsonObject returns its keys sorted, so the list is alphabetical and not in the order of
        // the add calls. A smuggled second cmd would leave this list unchanged, which is why the
        // value of cmd is checked as well.
        QCOMPARE(o.keys(), (QStringList{"body", "cmd", "sync", "text"}));
        QCOMPARE(o["cmd"].toString(), QString("ctrl"));
        QCOMPARE(o["sync"].toInt(), 1);
        QCOMPARE(o["text"].toString().toUtf8(), value);
        QCOMPARE(o["body"].toObject().keys(), QStringList{"token"});
        QCOMPARE(o["body"].toObject()["token"].toString().toUtf8(), value);
    }

    // Compares whole strings, because parsing would hide the order of members and the digits of a
    // number. Here 0.123456 with 5 digits rounds to 0.12346, and 1.0 keeps its zeros as 1.00000.
    void messagesKeepTheirShape()
    {
        QCOMPARE(
            JsonObject()
                .add("action", "screen/stream")
                .add("body", JsonObject().add("w", 750).add("h", 1334).add("bps", 1800000u).add("fps", 30))
                .text(),
            std::string("{\"action\":\"screen/stream\",\"body\":{\"w\":750,\"h\":1334,\"bps\":1800000,\"fps\":30}}"));
        QCOMPARE(JsonObject()
                     .add("action", "group/touch")
                     .add("body",
                          JsonObject()
                              .add("type", "move")
                              .addFixed("relX", 0.123456, 5)
                              .addFixed("relY", 1.0, 5)
                              .add("finger", 0))
                     .text(),
                 std::string("{\"action\":\"group/"
                             "touch\",\"body\":{\"type\":\"move\",\"relX\":0.12346,\"relY\":1.00000,\"finger\":0}}"));
        QCOMPARE(JsonObject().text(), std::string("{}"));
        // 4294967295 is beyond the range of a 32-bit int; sent through one it would come out as
        // -1.
        QCOMPARE(JsonObject().add("n", -5).add("big", 4294967295u).text(),
                 std::string("{\"n\":-5,\"big\":4294967295}"));
    }

    void fixedNumbersIgnoreTheLocale()
    {
        const char* before = std::setlocale(LC_NUMERIC, nullptr);
        // Copied at once, since the string that setlocale returns may be overwritten by the next
        // call to it.
        const std::string saved = before ? before : "C";
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // where it exists, its decimal point is a comma
        const std::string text = JsonObject().addFixed("x", 0.5, 2).text();
        // Restored before the comparison: a failing QCOMPARE leaves the function at once, and the
        // changed locale would then carry over to later tests.
        std::setlocale(LC_NUMERIC, saved.c_str());
        QCOMPARE(text, std::string("{\"x\":0.50}"));
    }

    // JSON has no spelling for NaN or infinity, so both are written as a plain 0, without the 5
    // decimals asked for.
    void nonFiniteNumbersStayValid()
    {
        QCOMPARE(JsonObject().addFixed("x", std::numeric_limits<double>::quiet_NaN(), 5).text(),
                 std::string("{\"x\":0}"));
        QCOMPARE(JsonObject().addFixed("x", std::numeric_limits<double>::infinity(), 5).text(),
                 std::string("{\"x\":0}"));
    }
};

QTEST_GUILESS_MAIN(TestJsonWrite)
#include "tst_json_write.moc"
