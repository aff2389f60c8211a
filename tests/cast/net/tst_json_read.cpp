// The string-scanning readers: their matching rules on real reply shapes, and malformed or cut
// off input, which must give a result and never read outside the text.
#include "cast/net/json_read.h"

#include <QTest>

using kvcast::collectIds;
using kvcast::jsonDataArray;
using kvcast::jsonInt;
using kvcast::jsonString;
using kvcast::splitJsonObjects;

// Runs table-driven checks of five readers that scan JSON text directly instead of parsing it into
// a tree. For each reader, a slot ending in _data fills the rows and the slot of the same name
// without the suffix runs once per row. The rows fix what callers may rely on, including the
// lenient results for broken text. The last test then chains the readers over every prefix of two
// replies, passing the output of jsonDataArray to splitJsonObjects.
class TestJsonRead : public QObject {
    Q_OBJECT

private slots:
    // Texts and keys are QByteArray rather than QString, so that rows can hold NUL and bytes that
    // are not UTF-8. An empty expected value stands both for a key that was not found and for a
    // value that is really empty; the reader's result does not tell them apart.
    void jsonString_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("nested escaped quote")
            << QByteArray("{\"data\":{\"token\":\"a\\\"b\"}}") << QByteArray("token") << QByteArray("a\"b");
        // The first "token" is followed by a comma, not a colon, so it is a value and the search
        // must go on to the second one.
        QTest::newRow("first match is a value")
            << QByteArray("{\"msg\":\"token\",\"token\":\"x\"}") << QByteArray("token") << QByteArray("x");
        // A bare null comes back as the four letters "null", so a caller that tests only for an
        // empty string will take it for a real value.
        QTest::newRow("null as text") << QByteArray("{\"token\": null}") << QByteArray("token") << QByteArray("null");
        QTest::newRow("number") << QByteArray("{\"code\":200,\"msg\":\"ok\"}") << QByteArray("code")
                                << QByteArray("200");
        QTest::newRow("bare value ends at brace")
            << QByteArray("{\"port\":9001}") << QByteArray("port") << QByteArray("9001");
        QTest::newRow("bare value ends at blank")
            << QByteArray("{\"ok\":true \n}") << QByteArray("ok") << QByteArray("true");
        QTest::newRow("escapes not decoded")
            << QByteArray("{\"msg\":\"a\\nb\\u4e2d\\\\\"}") << QByteArray("msg") << QByteArray("anbu4e2d\\");
        QTest::newRow("blanks before value")
            << QByteArray("{\"ws\" :\r\n\t \"ws://h:1\"}") << QByteArray("ws") << QByteArray("ws://h:1");
        QTest::newRow("utf-8 kept") << QByteArray("{\"msg\":\"已启动\"}") << QByteArray("msg") << QByteArray("已启动");
        QTest::newRow("empty string") << QByteArray("{\"token\":\"\"}") << QByteArray("token") << QByteArray();
        QTest::newRow("absent") << QByteArray("{\"code\":200}") << QByteArray("token") << QByteArray();
        QTest::newRow("key unquoted in text") << QByteArray("token:1") << QByteArray("token") << QByteArray();
        QTest::newRow("no colon after key") << QByteArray("[\"token\"]") << QByteArray("token") << QByteArray();
        QTest::newRow("nothing after colon") << QByteArray("{\"token\":   ") << QByteArray("token") << QByteArray();
        QTest::newRow("unterminated string")
            << QByteArray("{\"token\":\"abc") << QByteArray("token") << QByteArray("abc");
        // With no character left to escape, the backslash itself is kept, and the reader must not
        // step past the end to look for one.
        QTest::newRow("backslash at the very end")
            << QByteArray("{\"token\":\"ab\\") << QByteArray("token") << QByteArray("ab\\");
        // The length 10 is given because the text starts with NUL; without it QByteArray would
        // stop at once and the row would hold an empty text.
        QTest::newRow("binary around") << QByteArray("\x00\xff\"k\":\"v\"\x00", 10) << QByteArray("k")
                                       << QByteArray("v");
    }

    void jsonString()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        // The slots have the same names as the functions they test, so an unqualified call would
        // find the member. The leading :: reaches the using-declaration at the top of the file.
        QCOMPARE(QByteArray::fromStdString(::jsonString(text.toStdString(), key.toStdString())), value);
    }

    void jsonInt_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("quoted number") << QByteArray("{\"code\":\"200\"}") << 200;
        // -7 is the fallback that the test passes in. No row has it as a real number, so seeing it
        // means that the reader gave up.
        QTest::newRow("boolean") << QByteArray("{\"code\":true}") << -7;
        QTest::newRow("negative") << QByteArray("{\"code\":-12}") << -12;
        QTest::newRow("plus sign") << QByteArray("{\"code\":\"+5\"}") << 5;
        // Reading stops at the first character that is not a digit and keeps what came before, so
        // "200ok" counts as 200 and, further down, 3.9 as 3 without rounding.
        QTest::newRow("digits then letters") << QByteArray("{\"code\":\"200ok\"}") << 200;
        QTest::newRow("leading blanks in quotes") << QByteArray("{\"code\":\"  42\"}") << 42;
        QTest::newRow("int max") << QByteArray("{\"code\":2147483647}") << 2147483647;
        // Written as a subtraction because 2147483648 does not fit in an int, so the minimum
        // cannot be spelled as one int literal.
        QTest::newRow("int min") << QByteArray("{\"code\":-2147483648}") << int(-2147483647 - 1);
        // One past the maximum gives the fallback; it is neither clamped to 2147483647 nor wrapped
        // to a negative number.
        QTest::newRow("past int max") << QByteArray("{\"code\":2147483648}") << -7;
        QTest::newRow("far past int") << QByteArray("{\"code\":99999999999999999999999}") << -7;
        QTest::newRow("sign only") << QByteArray("{\"code\":\"-\"}") << -7;
        QTest::newRow("absent") << QByteArray("{}") << -7;
        QTest::newRow("fraction stops") << QByteArray("{\"code\":3.9}") << 3;
    }

    void jsonInt()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QCOMPARE(::jsonInt(text.toStdString(), "code", -7), value);
    }

    // The ids are appended to a list that may already have entries, so each row gives the list
    // before and after the call. Order counts in the comparison.
    void collectIds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // Quoted and bare values are both taken, "abc" is turned down, and the second "12-3" adds
        // nothing, which leaves 12-3 and 12 in the order they were first seen.
        QTest::newRow("quoted, bare, rejected, repeated")
            << QByteArray("[{\"sbid\":\"12-3\"},{\"sbid\":12},{\"sbid\":\"abc\"},{\"sbid\":\"12-3\"}]") << QStringList()
            << QStringList{"12-3", "12"};
        // Starting from 6, reading 5 then 6 gives 6, 5: a known id is not moved, and new ones go
        // to the end.
        QTest::newRow("already listed kept in place")
            << QByteArray("[{\"sbid\":\"5\"},{\"sbid\":\"6\"}]") << QStringList{"6"} << QStringList{"6", "5"};
        QTest::newRow("blanks and negative") << QByteArray("{\"sbid\" : \n -4 }") << QStringList() << QStringList{"-4"};
        QTest::newRow("null and empty skipped")
            << QByteArray("[{\"sbid\":null},{\"sbid\":\"\"},{\"sbid\":7}]") << QStringList() << QStringList{"7"};
        QTest::newRow("key at the very end") << QByteArray("{\"sbid\"") << QStringList() << QStringList();
        QTest::newRow("colon at the very end") << QByteArray("{\"sbid\":") << QStringList() << QStringList();
        // Text that ends inside a quoted id still yields the part that was read. From a reply cut
        // off here, 99 may be just the start of a longer id.
        QTest::newRow("unterminated value") << QByteArray("{\"sbid\":\"99") << QStringList() << QStringList{"99"};
        QTest::newRow("key as a value") << QByteArray("{\"name\":\"sbid\",\"sbid\":\"8\"}") << QStringList()
                                        << QStringList{"8"};
    }

    void collectIds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        std::vector<std::string> ids;
        for (const QString& id : before)
            ids.push_back(id.toStdString());
        ::collectIds(text.toStdString(), "sbid", ids);
        QStringList got;
        for (const auto& id : ids)
            got << QString::fromStdString(id);
        QCOMPARE(got, after);
    }

    // The result is a piece of the input text, not a parsed value. Where there is no complete
    // array, the rows fix what comes back instead: the rest of the text from the opening bracket,
    // or the whole text when no bracket follows the data key.
    void jsonDataArray_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("array");
        // The brackets inside the string "x]y\"]" must not be counted, nor may its escaped quote
        // end the string; otherwise the array would be cut off in its second element.
        QTest::newRow("nested brackets and strings")
            << QByteArray("{\"code\":200,\"data\":[{\"a\":[1,2]},{\"s\":\"x]y\\\"]\"}],\"count\":2}")
            << QByteArray("[{\"a\":[1,2]},{\"s\":\"x]y\\\"]\"}]");
        QTest::newRow("data object holding the array") << QByteArray("{\"data\":{\"list\":[1]}}") << QByteArray("[1]");
        QTest::newRow("not closed") << QByteArray("{\"data\":[{\"a\":1}") << QByteArray("[{\"a\":1}");
        QTest::newRow("no data key") << QByteArray("[{\"a\":1}]") << QByteArray("[{\"a\":1}]");
        QTest::newRow("no bracket after data") << QByteArray("{\"data\":{}}") << QByteArray("{\"data\":{}}");
        QTest::newRow("string not closed") << QByteArray("{\"data\":[\"abc") << QByteArray("[\"abc");
        QTest::newRow("backslash at the end") << QByteArray("{\"data\":[\"a\\") << QByteArray("[\"a\\");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }

    void jsonDataArray()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, array);
        QCOMPARE(QByteArray::fromStdString(::jsonDataArray(text.toStdString())), array);
    }

    // Only objects closed at the outermost level are returned. A nested object such as {"c":2}
    // stays inside its parent, and an object cut off at the end is left out.
    void splitJsonObjects_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("objects");
        QTest::newRow("array elements") << QByteArray("[{\"a\":1},{\"b\":{\"c\":2}}]")
                                        << QStringList{"{\"a\":1}", "{\"b\":{\"c\":2}}"};
        QTest::newRow("braces in strings")
            << QByteArray("[{\"s\":\"}{\"},{\"t\":\"\\\"}\"}]") << QStringList{"{\"s\":\"}{\"}", "{\"t\":\"\\\"}\"}"};
        // Closing braces with nothing open are ignored. If they lowered the depth below zero, the
        // object after them would never be seen as starting at the outer level.
        QTest::newRow("stray closing brace") << QByteArray("}}{\"a\":1}]") << QStringList{"{\"a\":1}"};
        QTest::newRow("last not closed") << QByteArray("[{\"a\":1},{\"b\":2") << QStringList{"{\"a\":1}"};
        QTest::newRow("string not closed") << QByteArray("[{\"a\":\"x") << QStringList();
        QTest::newRow("nothing") << QByteArray("[]") << QStringList();
    }

    void splitJsonObjects()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, objects);
        QStringList got;
        for (const auto& o : ::splitJsonObjects(text.toStdString()))
            got << QString::fromStdString(o);
        QCOMPARE(got, objects);
    }

    // Every prefix of real replies: a reply cut off anywhere gives some result, never a crash.
    void cutOffRepliesAreSafe()
    {
        // The replies are picked for awkward cut points: escaped quotes, strings that end in an
        // escaped backslash, a bracket inside a string and nested arrays.
        const std::string replies[] = {
            "{\"code\":200,\"data\":{\"ws\":\"ws://10.0.0.1:9000/"
            "x\",\"token\":\"a\\\"b\\\\\",\"via\":\"edge\"},\"msg\":\"ok\"}",
            "{\"data\":[{\"sbid\":\"1-2\",\"name\":\"a\\\\\"},{\"sbid\":3,\"k\":[{\"x\":\"]\"}]}],\"count\":2}",
        };
        for (const std::string& reply : replies) {
            // Runs from the empty text up to and including the full reply, so the uncut text is
            // checked as well.
            for (std::size_t n = 0; n <= reply.size(); ++n) {
                // For a shorter prefix no NUL marks the cut; the next byte is simply more of the
                // reply. The view's length is all the readers have to stop at.
                const std::string_view cut(reply.data(), n);
                std::vector<std::string> ids;
                ::jsonString(cut, "token");
                ::jsonString(cut, "ws");
                ::jsonInt(cut, "code", 0);
                ::collectIds(cut, "sbid", ids);
                const std::string array = ::jsonDataArray(cut);
                // The array can never be longer than the text it was taken from, whichever
                // fallback was used.
                QVERIFY(array.size() <= n);
                for (const auto& o : ::splitJsonObjects(array))
                    QVERIFY(o.front() == '{' && o.back() == '}');
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonRead)
#include "tst_json_read.moc"
