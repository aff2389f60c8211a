// The page reader against the document it stands in for: every body gives the page that replyObject,
// deviceListOf and deviceRowsFromJson give, whether the scanner reads it or hands it to the full parser.
#include "app/reply_rule.h"
#include "devices/device_json.h"
#include "devices/device_page_reader.h"

#include <QJsonArray>
#include <QTest>

// A Qt Test class with one data table and one test body: sameAsTheDocument_data fills the columns,
// then Qt Test runs sameAsTheDocument once per row, reading them back by name.
class TstDevicePageReader : public QObject {
    Q_OBJECT

private slots:
    void sameAsTheDocument_data();
    void sameAsTheDocument();
};

void TstDevicePageReader::sameAsTheDocument_data()
{
    QTest::addColumn<QByteArray>("body");
    // False means only that scanDevicePage gives no value. Such a body may still give a page
    // through readDevicePage, so this column must not be read as "the body is refused".
    QTest::addColumn<bool>("scanned");  // read by the scanner itself

    const auto row = [](const char* name, const char* body, bool scanned) {
        QTest::newRow(name) << QByteArray(body) << scanned;
    };
    row("staff page",
        R"({"code":0,"count":2,"data":[{"devId":1000001,"m_name":"","name":"iPhone 13","cataloguename":"A",)"
        R"("leaseLabel":"空闲","OpsStateLabel":"正常","ToUser":"","opsGroupId":3,"probeSeverity":"正常"},)"
        R"({"devId":1000002,"m_name":"备注","leaseLabel":"租用中","ToUser":"kv1","expireTime":"2026-01-02 03:04:05"}]})",
        true);
    // The list sits one level down here, under data.list, while the staff page has the array
    // directly under data. Both shapes must give the same page as the document.
    row("customer page, folders and sharing",
        R"({"code":200,"data":{"total":9,"list":[{"sbid":"7","MName":"手机 ✓","isShared":1,"auth":"kv2",)"
        R"("group":{"id":4,"name":"","extra":[1,{"a":null}]}},{"sbid":"8","folderId":2.0,"folderName":"F"},)"
        R"({"sbid":"9","group":"4","folderId":"x"}]},"msg":"ok"})",
        true);
    row("escapes and surrogate pairs", R"({"data":[{"sbid":"a\"b\\c\/\n\t\u4e2d\ud83d\ude00","name":"\u0000"}]})",
        true);
    // Values chosen around integer limits: 2147483648 is one past the largest 32-bit signed int,
    // and 4294967297 is 2^32 + 1, which would become 1 if it were cut to 32 bits.
    row("numbers",
        R"({"data":[{"id":-0},{"id":12.7,"isShared":0.6},{"id":1e2,"isShared":4294967297},)"
        R"({"id":-5E-1,"opsGroupId":2147483648},{"id":123456789012345}]})",
        true);
    row("flags of every type",
        R"({"data":[{"id":1,"isShared":"1"},{"id":2,"isShared":true,"is_shared":1},)"
        R"({"id":3,"is_shared":" 1 "},{"id":4,"isShared":[1]},{"id":5,"isShared":null,"opsGroupId":"3"}]})",
        true);
    row("repeated keys, the last counts",
        R"({"data":[{"sbid":"1","sbid":"2","group":{"id":1},"group":7,"name":"a","name":""},)"
        R"({"sbid":"3","group":5,"group":{"id":6,"id":8,"name":"n"}}]})",
        true);
    row("elements that are no device", R"({"data":[1,"x",null,[{"sbid":"1"}],{},{"sbid":""},{"sbid":"ok"}]})", true);
    row("empty list", R"( { "data" : [ ] , "count" : 0 } )", true);
    row("refused envelope", R"({"code":1200,"msg":"update","data":[{"sbid":"1"}]})", true);
    // The three bytes are the valid UTF-8 form of U+FFFE, so the scanner reads them. The bytes C0
    // 80 further down are an overlong form, which UTF-8 forbids.
    row("non-characters", "{\"data\":[{\"sbid\":\"\xEF\xBF\xBE\"}]}", true);
    // What the scanner leaves to the full parser, which accepts some and refuses others.
    row("long integer id", R"({"data":[{"id":1234567890123456789}]})", false);
    row("lone surrogate", R"({"data":[{"sbid":"\udc00"}]})", false);
    row("unknown escape", R"({"data":[{"sbid":"\x"}]})", false);
    row("control character", "{\"data\":[{\"sbid\":\"a\x01\"}]}", false);
    row("escaped key", R"({"data":[{"s\u0062id":"1"}]})", false);
    row("two data", R"({"data":[{"sbid":"1"}],"data":[{"sbid":"2"}]})", false);
    row("byte order mark", "\xEF\xBB\xBF{\"data\":[]}", false);
    row("lenient number", R"({"data":[{"id":1.}]})", false);
    row("data without a list", R"({"data":{"rows":[]}})", false);
    row("data of another type", R"({"data":"none"})", false);
    row("invalid UTF-8", "{\"data\":[{\"sbid\":\"\xC0\x80\"}]}", false);
    row("leading zero", R"({"data":[{"id":01}]})", false);
    row("huge exponent", R"({"data":[{"id":1e400}]})", false);
    row("trailing comma", R"({"data":[{"sbid":"1"},]})", false);
    row("text after the object", R"({"data":[]} x)", false);
    row("truncated", R"({"data":[{"sbid":"1"})", false);
    row("array body", R"([{"sbid":"1"}])", false);
    row("empty body", "", false);
    // An unknown key holds 100 nested arrays. The temporary byte array lives until the call to row
    // returns, and row has copied the text by then, so the pointer stays valid long enough.
    row("deep nesting",
        QByteArray("{\"data\":[{\"x\":")
            .append(QByteArray(100, '['))
            .append(QByteArray(100, ']'))
            .append("}]}")
            .constData(),
        false);
}

void TstDevicePageReader::sameAsTheDocument()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, scanned);

    QString parseError;
    QJsonObject root = replyObject(body, &parseError);
    // parseError is filled by the replyObject call above, so this test has to come after it. A
    // body that does not parse counts as having no list.
    const std::optional<QJsonArray> list = parseError.isEmpty() ? deviceListOf(root) : std::nullopt;
    const std::optional<DevicePage> page = readDevicePage(body);
    // The scanner is checked on its own because readDevicePage gives the same result by either
    // route and would hide a change of route.
    QCOMPARE(scanDevicePage(body).has_value(), scanned);
    QCOMPARE(page.has_value(), list.has_value());
    // From here on both optionals are dereferenced, which needs a value in each. The comparison
    // above has tied page to list.
    if (!list)
        return;
    // The envelope is the root without its data. The list was taken out earlier and is a value of
    // its own, so removing the key leaves it intact.
    root.remove(QLatin1String("data"));
    QCOMPARE(page->envelope, root);
    // elements counts the raw array entries, devices or not: the row "elements that are no device"
    // has 7. The rows are compared separately, against what deviceRowsFromJson keeps.
    QCOMPARE(page->elements, list->size());
    // Comparing sizes first makes a mismatch print both counts, whereas the QVERIFY below can only
    // report that the lists differ.
    QCOMPARE(page->rows.size(), deviceRowsFromJson(*list).size());
    QVERIFY(page->rows == deviceRowsFromJson(*list));
}

QTEST_APPLESS_MAIN(TstDevicePageReader)
#include "tst_device_page_reader.moc"
