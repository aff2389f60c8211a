/*
 * Checks how server JSON becomes device rows: which key supplies a device's id, how the remaining
 * fields are picked and defaulted, and which reply shapes count as a device list. Most checks are
 * table-driven: a _data slot holds raw JSON text with the expected values, and the slot of the
 * same name parses that text through a small helper and compares the outcome. The last two tests
 * move up from single objects to whole arrays and to the envelope around them. Nothing is shared
 * between rows, so a case can be added or removed alone.
 */
#include "devices/device_json.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Text that does not parse gives an empty object here, not an error. A typo in a row's JSON
// therefore shows up as missing keys in the comparison.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

}  // namespace

class TstDeviceJson : public QObject {
    Q_OBJECT

private slots:
    void deviceId_data();
    void deviceId();
    void userAndStaffRecords_data();
    void userAndStaffRecords();
    void sharedFlag_data();
    void sharedFlag();
    void malformedElementsAreSkipped();
    void listShapes_data();
    void listShapes();
};

void TstDeviceJson::deviceId_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    // The values number the keys by rank, with shebeiid first. It stands last in the text, so
    // position in the text cannot be what makes it win.
    QTest::newRow("key order") << QByteArray(R"({"id":"5","deviceId":"4","sbid":"3","devId":"2","shebeiid":"1"})")
                               << "1";
    QTest::newRow("empty keys skipped") << QByteArray(R"({"shebeiid":"","devId":"","sbid":"S9","id":"x"})") << "S9";
    QTest::newRow("number") << QByteArray(R"({"id":812})") << "812";
    // The fraction is dropped, not rounded: 12.7 gives 12, where rounding would give 13.
    QTest::newRow("fraction cut") << QByteArray(R"({"sbid":12.7})") << "12";
    // A bool, a null, an object and an array are each passed over in turn, so the search reaches
    // id. A wrong type does not end the search.
    QTest::newRow("other types count as empty")
        << QByteArray(R"({"shebeiid":true,"devId":null,"sbid":{},"deviceId":[1],"id":"last"})") << "last";
    QTest::newRow("none") << QByteArray(R"({"name":"x"})") << QString();
    QTest::newRow("kept untrimmed") << QByteArray(R"({"sbid":" a b "})") << " a b ";
}

void TstDeviceJson::deviceId()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QCOMPARE(deviceIdOf(object(json.constData())), id);
}

void TstDeviceJson::userAndStaffRecords_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("texts");  // id, name, room, status, probeSeverity, authPeer, folderLabel, holder
    QTest::addColumn<int>("folderId");
    // True when there is no holder, or when the label is exactly 空闲; a holder with any other label
    // gives false.
    QTest::addColumn<bool>("leaseIdle");
    QTest::addColumn<int>("opsGroupId");

    QTest::newRow("user, group object")
        << QByteArray(R"({"shebeiid":"U1","MName":"我的机","catalogue":"A01","expire_time":"2025-03-01 10:00:00",
                          "probe_severity":"warn","auth":"peer1","group":{"id":3,"name":"工作"},"user":"me"})")
        << QStringList{"U1", "我的机", "A01", "2025-03-01 10:00:00", "warn", "peer1", "工作", "me"} << 3 << false << 0;
    // An empty name inside a group object becomes 未命名, while a record with no folder name at all
    // gets 常用（未分组）. The device's own name falls back to its id.
    QTest::newRow("user, group object without name")
        << QByteArray(R"({"sbid":"U2","group":{"id":3,"name":""}})")
        << QStringList{"U2", "U2", "", "", "", "", "未命名", ""} << 3 << true << 0;
    // The text "3" is not converted, so the folder id stays 0, yet the label is still taken from
    // the same group object.
    QTest::newRow("user, group id not a number") << QByteArray(R"({"sbid":"U3","group":{"id":"3","name":"x"}})")
                                                 << QStringList{"U3", "U3", "", "", "", "", "x", ""} << 0 << true << 0;
    QTest::newRow("user, folderId key") << QByteArray(R"({"sbid":"U4","folderId":7,"folderName":"F7"})")
                                        << QStringList{"U4", "U4", "", "", "", "", "F7", ""} << 7 << true << 0;
    QTest::newRow("user, folderId without name")
        << QByteArray(R"({"sbid":"U5","folderId":7})") << QStringList{"U5", "U5", "", "", "", "", "常用（未分组）", ""}
        << 7 << true << 0;
    // The flat folderId key is as strict as the nested one: "7" as text gives 0, and folderName is
    // kept regardless.
    QTest::newRow("user, folderId of the wrong type")
        << QByteArray(R"({"sbid":"U6","folderId":"7","folderName":"F"})")
        << QStringList{"U6", "U6", "", "", "", "", "F", ""} << 0 << true << 0;
    QTest::newRow("no folder at all") << QByteArray(R"({"sbid":"U7","group":"notanobject"})")
                                      << QStringList{"U7", "U7", "", "", "", "", "常用（未分组）", ""} << 0 << true
                                      << 0;
    // The empty name is skipped in favour of remark, and the numeric room_id 12 turns into the
    // text "12".
    QTest::newRow("staff, leased") << QByteArray(
        R"({"sbid":"S1","name":"","remark":"备注名","room_id":12,"leaseLabel":"已租","ToUser":"cust",
                          "probeSeverity":"ok","opsGroupId":4})")
                                   << QStringList{"S1", "备注名", "12", "已租", "ok", "", "常用（未分组）", "cust"} << 0
                                   << false << 4;
    // The idle label outweighs the holder for leaseIdle, but the holder text itself is still kept.
    QTest::newRow("staff, leased but labelled idle")
        << QByteArray(R"({"sbid":"S2","leaseLabel":"空闲","ToUser":"cust"})")
        << QStringList{"S2", "S2", "", "空闲", "", "", "常用（未分组）", "cust"} << 0 << true << 0;
    QTest::newRow("staff, idle label with blanks is not idle")
        << QByteArray(R"({"sbid":"S3","leaseLabel":" 空闲","ToUser":"cust"})")
        << QStringList{"S3", "S3", "", " 空闲", "", "", "常用（未分组）", "cust"} << 0 << false << 0;
    // OpsStateLabel is preferred to status for the status text, and opsGroupId given as text
    // counts as 0.
    QTest::newRow("staff, no holder is idle whatever the label")
        << QByteArray(R"({"sbid":"S4","OpsStateLabel":"维修中","status":"x","opsGroupId":"4"})")
        << QStringList{"S4", "S4", "", "维修中", "", "", "常用（未分组）", ""} << 0 << true << 0;
    // An empty string counts as absent, so title, roomid and status step in for the empty m_name,
    // cataloguename and expireTime.
    QTest::newRow("later keys fill in") << QByteArray(
        R"({"devId":"D1","m_name":"","title":"T","cataloguename":"","roomid":"R9","expireTime":"",
                          "status":"在线","authPeer":"ap"})")
                                        << QStringList{"D1", "T", "R9", "在线", "", "ap", "常用（未分组）", ""} << 0
                                        << true << 0;
    // 3.9 is cut to 3, and 20250301 keeps its plain digits instead of an exponent form.
    QTest::newRow("numbers become integers, texts untrimmed")
        << QByteArray(R"({"id":5501,"name":" 设备 ","catalogue":3.9,"expire_time":20250301})")
        << QStringList{"5501", " 设备 ", "3", "20250301", "", "", "常用（未分组）", ""} << 0 << true << 0;
}

void TstDeviceJson::userAndStaffRecords()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, texts);
    QFETCH(int, folderId);
    QFETCH(bool, leaseIdle);
    QFETCH(int, opsGroupId);

    const std::optional<DeviceRow> row = deviceRowFromJson(object(json.constData()));
    // A failed QVERIFY leaves the function, so the reads through the optional below happen only
    // when a row exists.
    QVERIFY(row.has_value());
    QCOMPARE(row->deviceId, texts[0]);
    QCOMPARE(row->name, texts[1]);
    QCOMPARE(row->room, texts[2]);
    QCOMPARE(row->status, texts[3]);
    QCOMPARE(row->probeSeverity, texts[4]);
    QCOMPARE(row->authPeer, texts[5]);
    QCOMPARE(row->folderLabel, texts[6]);
    QCOMPARE(row->holder, texts[7]);
    QCOMPARE(row->folderId, folderId);
    QCOMPARE(row->leaseIdle, leaseIdle);
    QCOMPARE(row->opsGroupId, opsGroupId);
    // These flags belong to the view and have no source in the JSON, so a fresh row must start
    // with them off.
    QVERIFY(!row->selected && !row->onWall && !row->castOpen);
}

void TstDeviceJson::sharedFlag_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("shared");
    QTest::newRow("number 1") << QByteArray(R"({"id":"a","isShared":1})") << true;
    QTest::newRow("text 1") << QByteArray(R"({"id":"a","isShared":"1"})") << true;
    QTest::newRow("bool true") << QByteArray(R"({"id":"a","isShared":true})") << true;
    QTest::newRow("number 0") << QByteArray(R"({"id":"a","isShared":0})") << false;
    QTest::newRow("text 0") << QByteArray(R"({"id":"a","isShared":"0"})") << false;
    // Text counts as true only when it is "1"; the word "true" does not, unlike the JSON bool.
    QTest::newRow("text true") << QByteArray(R"({"id":"a","isShared":"true"})") << false;
    QTest::newRow("number 2") << QByteArray(R"({"id":"a","isShared":2})") << false;
    QTest::newRow("absent") << QByteArray(R"({"id":"a"})") << false;
    QTest::newRow("is_shared when isShared absent") << QByteArray(R"({"id":"a","is_shared":1})") << true;
    QTest::newRow("isShared wins over is_shared") << QByteArray(R"({"id":"a","isShared":0,"is_shared":1})") << false;
    // The presence of isShared decides which key is read, not its value, so a null there still
    // hides is_shared.
    QTest::newRow("isShared null still wins") << QByteArray(R"({"id":"a","isShared":null,"is_shared":1})") << false;
}

void TstDeviceJson::sharedFlag()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, shared);
    // The optional is read directly, so a row added to the table needs a usable id.
    QCOMPARE(deviceRowFromJson(object(json.constData()))->isShared, shared);
}

void TstDeviceJson::malformedElementsAreSkipped()
{
    const QJsonArray list = QJsonDocument::fromJson(R"([
        {"sbid":"A","name":"first"},
        "not an object", 42, null, [],
        {"name":"no id"},
        {"sbid":"","id":null},
        {"sbid":"B","name":{"nested":1},"catalogue":["x"],"group":{"id":"bad","name":7},"opsGroupId":"x"},
        {"sbid":"A","name":"duplicate"}
    ])")
                                .array();
    const QList<DeviceRow> rows = deviceRowsFromJson(list);
    // Of nine elements, four are not objects and two have no usable id. The first A, B and the
    // second A remain, in input order.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].name, "first");
    QCOMPARE(rows[1].deviceId, "B");
    QCOMPARE(rows[1].name, "B");  // wrong-typed name falls back to the id
    QCOMPARE(rows[1].room, QString());
    QCOMPARE(rows[1].folderId, 0);
    QCOMPARE(rows[1].folderLabel, "7");  // a number is read as its integer text
    QCOMPARE(rows[1].opsGroupId, 0);
    QCOMPARE(rows[2].name, "duplicate");  // duplicates are not merged
}

void TstDeviceJson::listShapes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("count");  // -1: not a device list
    QTest::newRow("data array") << QByteArray(R"({"data":[{"id":1},{"id":2}]})") << 2;
    QTest::newRow("data.list array") << QByteArray(R"({"data":{"list":[{"id":1}]}})") << 1;
    // An empty array is a valid list of zero devices and must stay distinct from -1, which stands
    // for no list at all.
    QTest::newRow("empty array") << QByteArray(R"({"data":[]})") << 0;
    QTest::newRow("data.list not an array") << QByteArray(R"({"data":{"list":{}}})") << -1;
    QTest::newRow("data a string") << QByteArray(R"({"data":"x"})") << -1;
    QTest::newRow("no data") << QByteArray(R"({"list":[]})") << -1;
}

void TstDeviceJson::listShapes()
{
    QFETCH(QByteArray, json);
    QFETCH(int, count);
    const std::optional<QJsonArray> list = deviceListOf(object(json.constData()));
    // Presence is compared first, so a missing list fails here for rows expecting a count, and the
    // size is read only when there is one.
    QCOMPARE(list.has_value(), count >= 0);
    if (list)
        QCOMPARE(list->size(), count);
}

QTEST_GUILESS_MAIN(TstDeviceJson)
#include "tst_device_json.moc"
