// The commerce readers on their own: catalogue and card rows, the typed code list, the order replies'
// own fields, the payment hint and the payment code's pixels.
#include "commerce/catalog_rows.h"
#include "commerce/order_replies.h"
#include "commerce/pay_qr_image.h"
#include "commerce/redeem_cards.h"
#include "pay_code_check.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Text that fails to parse gives a null document, whose object() is empty, so a typo in a literal
// shows up as a wrong row count and not as a parse error.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

}  // namespace

// Feeds literal JSON, typed text and payment payloads to the commerce readers and compares what
// comes back, with no server or controller involved. QtTest calls a test slot once for every row
// of the slot with the same name plus _data, and the column names are the strings that QFETCH and
// QTEST look up. A column's declared type must match the type fetched from it. The slots share no
// state, so they can run alone or in another order.
class TestCommerceRows : public QObject {
    Q_OBJECT

private slots:
    void catalogueRows_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("proId");
        QTest::addColumn<QString>("cate");
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("switchSku");
        QTest::addColumn<QString>("label");
        // The label joins both day counts: proDays 30 and giftDays 3 give "30天+赠3天", while days
        // stays 30 without the gift.
        QTest::newRow("string id, gift days")
            << QByteArray(R"({"proId":"p1","proName":"A","cateName":"iPhone","proDays":30,"giftDays":3,"proPrice":99})")
            << "p1"
            << "iPhone" << 30 << 99.0 << false << "30天+赠3天";
        QTest::newRow("numeric id") << QByteArray(R"({"proId":1001,"cateName":"iPad","proDays":7,"proPrice":9.5})")
                                    << "1001"
                                    << "iPad" << 7 << 9.5 << false << "7天";
        // A null id must read as empty text. The row also pins the defaults for absent keys:
        // category "默认" and price 0.
        QTest::newRow("null id") << QByteArray(R"({"proId":null,"proDays":7})") << ""
                                 << "默认" << 7 << 0.0 << false << "7天";
        // Presence decides, not truth: proDays 0 wins over days 30, so the label is "0天". This is
        // the only row that expects switchSku to be true.
        QTest::newRow("proDays 0 is kept over days")
            << QByteArray(R"({"proId":"s","proDays":0,"days":30,"proPrice":20})") << "s"
            << "默认" << 0 << 20.0 << true << "0天";
        // The text "30" does not count as a number, so the reader moves on to days and yields 7.
        QTest::newRow("proDays text yields days") << QByteArray(R"({"proId":"t","proDays":"30","days":7})") << "t"
                                                  << "默认" << 7 << 0.0 << false << "7天";
        // An empty cateName gives way to catalogue, and days and price stand in for the absent
        // proDays and proPrice.
        QTest::newRow("older keys") << QByteArray(
            R"({"proId":"o","cateName":"","catalogue":"iPad","days":30,"price":169})")
                                    << "o"
                                    << "iPad" << 30 << 169.0 << false << "30天";
        // Two spaces count as blank just like an empty string, and with no catalogue to turn to
        // the default category applies.
        QTest::newRow("blank cateName, no catalogue")
            << QByteArray(R"({"proId":"b","cateName":"  ","proDays":1})") << "b"
            << "默认" << 1 << 0.0 << false << "1天";
        // A numeric category is turned into text and does not fall back to the default.
        QTest::newRow("number cateName") << QByteArray(R"({"proId":"n","cateName":12,"proDays":1})") << "n"
                                         << "12" << 1 << 0.0 << false << "1天";
    }
    void catalogueRows()
    {
        QFETCH(QByteArray, row);
        // Looking up a key the map lacks gives an invalid QVariant, which converts to "", 0 or
        // false. An expected false for switchSku therefore holds whether the key is false or
        // absent.
        const QVariantMap got = catalogRowFromJson(QJsonDocument::fromJson(row).object());
        QTEST(got.value("proId").toString(), "proId");
        QTEST(got.value("cate").toString(), "cate");
        QTEST(got.value("days").toInt(), "days");
        QTEST(got.value("price").toDouble(), "price");
        QTEST(got.value("switchSku").toBool(), "switchSku");
        QTEST(got.value("label").toString(), "label");
    }

    void catalogueSource_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("firstId");
        QTest::newRow("data array") << QByteArray(R"({"data":[{"proId":"a"}]})") << "a";
        // With both arrays present rows wins, so the first id is "r" although list comes earlier
        // in the text.
        QTest::newRow("rows before list")
            << QByteArray(R"({"data":{"list":[{"proId":"l"}],"rows":[{"proId":"r"}]}})") << "r";
        QTest::newRow("list") << QByteArray(R"({"data":{"list":[{"proId":"l"}]}})") << "l";
        // The type is checked as well as the key: rows holding 5 is passed over and list is used.
        QTest::newRow("rows not an array") << QByteArray(R"({"data":{"rows":5,"list":[{"proId":"l"}]}})") << "l";
        QTest::newRow("none") << QByteArray(R"({"data":"x"})") << "";
    }
    void catalogueSource()
    {
        QFETCH(QByteArray, reply);
        const QJsonArray rows = catalogSourceRows(QJsonDocument::fromJson(reply).object());
        // The emptiness test comes first because first() must not be called on an empty array. The
        // "none" row expects the resulting empty string.
        QTEST(rows.isEmpty() ? QString() : rows.first().toObject().value("proId").toString(), "firstId");
    }

    void demoCatalogue()
    {
        const QVariantList rows = demoCatalogRows();
        QCOMPARE(rows.size(), 5);
        const QVariantMap second = rows.at(1).toMap();
        QCOMPARE(second.value("proId").toString(), QStringLiteral("p-iphone-30"));
        QCOMPARE(second.value("label").toString(), QStringLiteral("30天+赠3天"));
        QCOMPARE(second.value("price").toDouble(), 98.0);
        // contains() is needed here, since value("switchSku").toBool() would be false for an
        // absent key too. Demo rows carry fewer keys than rows read from JSON.
        QVERIFY(!second.contains("name") && !second.contains("switchSku"));
    }

    void settlement_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("settled");
        QTest::newRow("code 0") << QByteArray(R"({"code":0})") << true;
        QTest::newRow("code 200") << QByteArray(R"({"code":200})") << true;
        QTest::newRow("code 403") << QByteArray(R"({"code":403,"msg":"x"})") << false;
        QTest::newRow("ok true beats code") << QByteArray(R"({"ok":true,"code":403})") << true;
        // A false ok does not veto the code: the reply is still settled through code 0.
        QTest::newRow("ok false, code 0") << QByteArray(R"({"ok":false,"code":0})") << true;
        // This row and the next guard against reading the code with a plain toInt(), which returns
        // 0 for text and for a missing key and would turn both replies into settled orders.
        QTest::newRow("code as text") << QByteArray(R"({"code":"0"})") << false;
        QTest::newRow("empty") << QByteArray("{}") << false;
    }
    void settlement()
    {
        QFETCH(QByteArray, reply);
        QTEST(isOrderSettled(QJsonDocument::fromJson(reply).object()), "settled");
    }

    void paidState_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("paid");
        // State 1 is unpaid and state 2 is paid, and the number and its text form must agree.
        // Booleans are accepted in both forms as well.
        QTest::newRow("1") << QByteArray(R"({"data":1})") << false;
        QTest::newRow("\"1\"") << QByteArray(R"({"data":"1"})") << false;
        QTest::newRow("2") << QByteArray(R"({"data":2})") << true;
        QTest::newRow("\"2\"") << QByteArray(R"({"data":"2"})") << true;
        QTest::newRow("true") << QByteArray(R"({"data":true})") << true;
        QTest::newRow("\"true\"") << QByteArray(R"({"data":"true"})") << true;
        QTest::newRow("false") << QByteArray(R"({"data":false})") << false;
        QTest::newRow("missing") << QByteArray("{}") << false;
    }
    void paidState()
    {
        QFETCH(QByteArray, reply);
        // For the "missing" row value("data") is an undefined QJsonValue, which has to read as
        // unpaid.
        QTEST(isOrderPaid(QJsonDocument::fromJson(reply).object().value("data")), "paid");
    }

    void payHint_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("hint");
        QTest::newRow("wxpay") << "weixin://wxpay/bizpayurl?pr=1"
                               << "请用微信扫码付款";
        QTest::newRow("WxPay in any case") << "https://pay.example/WxPay/1"
                                           << "请用微信扫码付款";
        QTest::newRow("WEIXIN") << "WEIXIN:1"
                                << "请用微信扫码付款";
        QTest::newRow("alipay") << "https://qr.alipay.com/x"
                                << "请用支付宝扫码付款";
        // Alipay is also the fallback, so a payload that names neither service gets the same hint
        // as an Alipay URL.
        QTest::newRow("neither") << "order-1"
                                 << "请用支付宝扫码付款";
    }
    void payHint()
    {
        QFETCH(QString, payload);
        QTEST(payQrHintFor(payload), "hint");
    }

    void payCodeMatchesTheEncoder_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("side");
        // A version 1 QR symbol is 21 modules wide. With a quiet zone of 4 modules on both sides
        // that makes 29, and 29 × 8 pixels is 232. A side of -1 in the other rows skips the size
        // check.
        QTest::newRow("version 1") << "HELLO" << 232;
        QTest::newRow("alipay URL") << "https://qr.alipay.com/kvsim-KV202612260001" << -1;
        QTest::newRow("Chinese text") << "订单 42 请付款" << -1;
    }
    void payCodeMatchesTheEncoder()
    {
        QFETCH(QString, payload);
        QFETCH(int, side);
        const QString url = makePayQrDataUrl(payload);
        // An empty result means that the pixels match. Comparing it with an empty string, instead
        // of testing isEmpty(), prints the mismatch text when the check fails.
        QCOMPARE(payCodeMismatch(url, payload), QString());
        if (side > 0)
            QCOMPARE(payCodeImage(url).width(), side);
    }

    void payCodeThatNoVersionHolds()
    {
        // Lower-case letters are outside QR's alphanumeric set, so each takes a full byte. The
        // largest symbol holds 2331 bytes at correction level M, which lies between the 2300 that
        // must encode and the 2400 that must not. Too long a payload yields an empty URL, not a
        // truncated code.
        QCOMPARE(makePayQrDataUrl(QString(2400, QLatin1Char('a'))), QString());
        QCOMPARE(makePayQrDataUrl(QString()), QString());
        QVERIFY(!makePayQrDataUrl(QString(2300, QLatin1Char('a'))).isEmpty());
    }

    void typedCodes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("codes");
        // Codes are upper-cased before repeats are dropped: ab12 and AB12 become one AB12, kept at
        // its first position.
        QTest::newRow("mixed separators, repeat in another case")
            << "ab12, AB12;cd34\n\nef56" << QStringList{"AB12", "CD34", "EF56"};
        // Separators at either end or in a row must not produce empty codes.
        QTest::newRow("tabs and runs of separators") << " ,;x1\t\t;,y2  " << QStringList{"X1", "Y2"};
        QTest::newRow("nothing") << " ,; \n" << QStringList{};
        QStringList sixty, fifty;
        // The input runs from c0 to c59 and the expected list from C0 to C49, so the cut keeps the
        // earliest codes in typed order.
        for (int i = 0; i < 60; ++i) {
            sixty << QStringLiteral("c%1").arg(i);
            if (i < 50)
                fifty << QStringLiteral("C%1").arg(i);
        }
        QTest::newRow("60 codes keep the first 50") << sixty.join(' ') << fifty;
        QTest::newRow("repeats do not count against 50") << QString("a a a b") << QStringList{"A", "B"};
    }
    void typedCodes()
    {
        QFETCH(QString, raw);
        QTEST(redeemCodesOf(raw), "codes");
    }

    void cardRows_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("cardNo");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expire");
        QTest::newRow("capitalised keys")
            << QByteArray(R"({"CardNo":"K1","State":1,"ExpireTime":"2027-01-01"})") << "K1" << 1 << "未使用"
            << "2027-01-01";
        // State holds text and is skipped in favour of the numeric state, so the result is 2 and
        // not 1.
        QTest::newRow("State text with state 2")
            << QByteArray(R"({"cardNo":"k2","State":"1","state":2})") << "k2" << 2 << "已使用"
            << "";
        // An empty CardNo falls through to cardNo, and a card without a state gets 0 with the
        // label "未知".
        QTest::newRow("neither state") << QByteArray(R"({"CardNo":"","cardNo":"k3"})") << "k3" << 0 << "未知"
                                       << "";
        // The number 123456 becomes text, and the spelling of the expiry key is chosen separately
        // from that of the card number.
        QTest::newRow("numeric card number")
            << QByteArray(R"({"CardNo":123456,"State":3,"expireTime":"x"})") << "123456" << 3 << "已作废"
            << "x";
    }
    void cardRows()
    {
        QFETCH(QByteArray, row);
        const QVariantMap got = redeemCardRowFromJson(QJsonDocument::fromJson(row).object());
        QTEST(got.value("cardNo").toString(), "cardNo");
        QTEST(got.value("state").toInt(), "state");
        QTEST(got.value("stateLabel").toString(), "label");
        QTEST(got.value("expire").toString(), "expire");
    }

    void cardSource()
    {
        // Cards are found in data itself, in data.list or in a top-level list. Unlike the
        // catalogue source, data.rows is not recognised and gives no rows. Elements are not
        // filtered, so the numbers 1 and 2 count as two, and code 500 does not suppress the list.
        QCOMPARE(redeemCardSourceRows(object(R"({"data":[{"CardNo":"a"}]})")).size(), 1);
        QCOMPARE(redeemCardSourceRows(object(R"({"data":{"list":[1,2]}})")).size(), 2);
        QCOMPARE(redeemCardSourceRows(object(R"({"code":500,"list":[{}]})")).size(), 1);
        QCOMPARE(redeemCardSourceRows(object(R"({"data":{"rows":[{}]}})")).size(), 0);
    }
};

// A QCoreApplication is enough, because QImage works without a window system.
QTEST_GUILESS_MAIN(TestCommerceRows)
#include "tst_commerce_rows.moc"
