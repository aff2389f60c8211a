// The one reply rule, the error text and the login token forms.
#include "app/login_token.h"
#include "app/reply_rule.h"

#include <QJsonDocument>
#include <QTest>

namespace {
// Text that does not parse, or whose top level is not an object, comes back as an empty object. A
// typing slip in a row's JSON would therefore act like the "{}" row instead of failing here.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}
}  // namespace

class TestReplyRule : public QObject {
    Q_OBJECT

private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::newRow("code 200 with msg") << R"({"code":200,"msg":"fine"})" << true;
        QTest::newRow("empty object") << "{}" << true;
        QTest::newRow("code string 0") << R"({"code":"0"})" << true;
        QTest::newRow("code 500") << R"({"code":500})" << false;
        // Only the JSON value false refuses a reply. The next row sends the string "false", which
        // does not count as a refusal, and "ok" follows the same pair of cases below.
        QTest::newRow("success false") << R"({"success":false})" << false;
        QTest::newRow("success string false") << R"({"success":"false"})" << true;
        // A false flag outweighs a good code: code 0 alone would pass, as the string "0" does
        // above.
        QTest::newRow("ok false code 0") << R"({"ok":false,"code":0})" << false;
        QTest::newRow("ok string") << R"({"ok":"false"})" << true;
        QTest::newRow("code 1200") << R"({"code":1200})" << false;
        QTest::newRow("code 101") << R"({"code":101})" << false;
        QTest::newRow("code string 1001") << R"({"code":"1001"})" << false;
        QTest::newRow("code null counts as present") << R"({"code":null})" << true;
    }
    void rule()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        // The temporary from toUtf8() lives until the end of the full expression, so the pointer
        // stays valid through the call. The null second argument asks for the verdict without an
        // error text.
        QCOMPARE(isApiOk(obj(json.toUtf8().constData()), nullptr), ok);
    }

    void errorText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing full stops") << R"({"msg":"bad things..."})" << QStringLiteral("bad things");
        // An empty msg falls through to error, and a number there becomes text.
        QTest::newRow("numeric error") << R"({"msg":"","error":42})" << QStringLiteral("42");
        QTest::newRow("fallback") << "{}" << QStringLiteral("FALLBACK");
        QTest::newRow("integer value of a number") << R"({"msg":12.0})" << QStringLiteral("12");
        // The value is clamped to the largest signed 64-bit integer instead of wrapping or
        // printing an exponent.
        QTest::newRow("number beyond 64 bits") << R"({"msg":1e300})" << QStringLiteral("9223372036854775807");
    }
    void errorText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        QCOMPARE(apiErrorText(obj(json.toUtf8().constData()), QStringLiteral("FALLBACK")), text);
    }

    void bodyThatIsNotAnObjectIsAFailure_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html") << QByteArray("<html>502</html>");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("empty") << QByteArray();
    }
    void bodyThatIsNotAnObjectIsAFailure()
    {
        QFETCH(QByteArray, body);
        QString error;
        QVERIFY(replyObject(body, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // The error variable still holds the text of the failed call, so the check below shows
        // that a good body clears it.
        replyObject("{\"code\":0}", &error);
        QVERIFY(error.isEmpty());
    }

    void loginToken_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("data string") << R"({"code":200,"data":"T1"})" << true << QStringLiteral("T1");
        QTest::newRow("data object") << R"({"data":{"token":"T2"}})" << true << QStringLiteral("T2");
        QTest::newRow("top level") << R"({"token":"T3"})" << true << QStringLiteral("T3");
        // A good code is not enough: an empty data object gives no token, so the login fails with
        // its own text.
        QTest::newRow("no token") << R"({"code":0,"data":{}})" << false << QStringLiteral("无凭证");
        QTest::newRow("success false only") << R"({"success":false})" << false << QStringLiteral("error");
        QTest::newRow("success false msg")
            << R"({"success":false,"msg":"账号或密码错误"})" << false << QStringLiteral("账号或密码错误");
        QTest::newRow("other code") << R"({"code":500,"msg":"boom"})" << false << QStringLiteral("code=500 boom");
    }
    void loginToken()
    {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QString token, error;
        QCOMPARE(parseLoginToken(obj(json.toUtf8().constData()), &token, &error), ok);
        // The result column holds the expected token in rows that succeed and the expected error
        // text in the others.
        QCOMPARE(ok ? token : error, result);
    }
};

QTEST_GUILESS_MAIN(TestReplyRule)
#include "tst_reply_rule.moc"
