// The copy-data texts a viewer sends the shell, and what it makes of the blocks it receives.
#include "cast/net/json_write.h"
#include "cast/session/shell_copydata.h"

#include <QtTest>

using namespace kvcast;

// Runs two table-driven checks, one for each direction of the exchange. The outgoing rows build
// their text while the table is filled, so textForms only compares finished strings. The incoming
// rows hold a tag and raw bytes that readsBlocks passes to readShellBlock, and the expected fields
// are folded into one string joined with bars. std::string is declared as a metatype because it
// serves as a column type.
Q_DECLARE_METATYPE(std::string)

class tst_ShellCopyData : public QObject {
    Q_OBJECT

private slots:
    void textForms_data();
    void textForms();
    void readsBlocks_data();
    void readsBlocks();
};

void tst_ShellCopyData::textForms_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("command") << shellCommandText("cast_ready", "1024")
                             << std::string(R"({"cmd":"cast_ready","sbid":"1024"})");
    // The device id a"b has to leave as a\"b, since a bare quote would end the JSON string early.
    QTest::newRow("quote in the device id")
        << shellCommandText("pkg_pick", "a\"b") << std::string(R"({"cmd":"pkg_pick","sbid":"a\"b"})");
    // An empty extra must not leave a comma behind the sbid member.
    QTest::newRow("ctrl without extra") << shellCtrlText("home", "7", "")
                                        << std::string(R"({"cmd":"ctrl","sync":1,"action":"home","sbid":"7"})");
    // Pasted line breaks reach the shell as escapes, so they arrive unchanged.
    QTest::newRow("ctrl with pasted text")
        << shellCtrlText("paste", "7", "\"text\":\"" + jsonEscape("one\ntwo") + "\"")
        << std::string(R"({"cmd":"ctrl","sync":1,"action":"paste","sbid":"7","text":"one\ntwo"})");
    // The extra text is a list of ready-made members without braces. It goes in after a comma as
    // it stands, so escaping its values is up to the caller, as the row above does with
    // jsonEscape.
    QTest::newRow("ctrl with url and bundle")
        << shellCtrlText("install_key", "7", R"("url":"http://x/a.ipa","bundleid":"ipa")")
        << std::string(
               R"({"cmd":"ctrl","sync":1,"action":"install_key","sbid":"7","url":"http://x/a.ipa","bundleid":"ipa"})");
}

void tst_ShellCopyData::textForms()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);
    QCOMPARE(text, expected);
    QVERIFY(text.back() == '}');  // no terminator
}

void tst_ShellCopyData::readsBlocks_data()
{
    QTest::addColumn<quint64>("tag");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");  // ShellBlock::Kind
    QTest::addColumn<QString>("room");  // url|id|on for a relay state, qx|qy|kind for a touch

    const auto ignored = int(ShellBlock::Kind::Ignored);
    const auto touch = int(ShellBlock::Kind::PeerTouch);
    const auto relay = int(ShellBlock::Kind::RelayState);
    const quint64 tag = kCastCopyDataTag;
    // The tag is right here, so the block is ignored for its bytes alone.
    QTest::newRow("three bytes") << tag << QByteArray("{}\n") << ignored << "";
    QTest::newRow("other tag") << quint64(1) << QByteArray(R"({"on":1})") << ignored << "";
    QTest::newRow("relay state") << tag
                                 << QByteArray(R"({"on":1,"relay_id":"r1","relay_url":"ws://127.0.0.1:9/relay"})")
                                 << relay << "ws://127.0.0.1:9/relay|r1|1";
    QTest::newRow("off") << tag << QByteArray(R"({"on":0,"relay_id":"","relay_url":""})") << relay << "||0";
    // The explicit length carries the zero byte along, where the literal alone would end: 23 bytes
    // of object, the line feed and one zero make 25. The missing relay_url reads as empty.
    QTest::newRow("trailing zeros and line feeds")
        << tag << QByteArray("{\"on\":0,\"relay_id\":\"r\"}\n\0\0", 25) << relay << "|r|0";
    QTest::newRow("no on counts as on") << tag << QByteArray(R"({"relay_id":"r"})") << relay << "|r|1";
    QTest::newRow("non-numeric on counts as on") << tag << QByteArray(R"({"on":"x"})") << relay << "||1";
    QTest::newRow("peer touch") << tag << QByteArray(R"({"cmd":"peer_touch","qx":2500,"qy":7500,"kind":0})") << touch
                                << "2500|7500|0";
    // A missing kind reads as 1, which keeps it apart from the 0 sent in the row above.
    QTest::newRow("peer touch defaults") << tag << QByteArray(R"({"cmd":"peer_touch"})") << touch << "0|0|1";
}

void tst_ShellCopyData::readsBlocks()
{
    QFETCH(quint64, tag);
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, room);
    // The view takes its length from the array, so zero bytes inside the block are passed on too.
    const ShellBlock block = readShellBlock(tag, std::string_view(bytes.constData(), size_t(bytes.size())));
    QCOMPARE(int(block.kind), kind);
    if (block.kind == ShellBlock::Kind::RelayState)
        QCOMPARE(QString::fromStdString(block.relayUrl + "|" + block.relayId + "|" + (block.on ? "1" : "0")), room);
    if (block.kind == ShellBlock::Kind::PeerTouch)
        QCOMPARE(QStringLiteral("%1|%2|%3").arg(block.qx).arg(block.qy).arg(block.touchKind), room);
}

QTEST_GUILESS_MAIN(tst_ShellCopyData)
#include "tst_shell_copydata.moc"
