// How a start reply is read (nested members, host and port, a later token, a reply that lacks the
// URL or token) and what the request body looks like, against a scripted local server.
#include "cast/session/cast_state.h"
#include "cast/session/stream_control.h"
#include "local_server.h"

#include <QtTest>

using namespace kvcast;
using kvtest::LocalServer;

// Answers the stream requests from a scripted server in this process, so a test can hand
// startStream a start reply of any shape. A test calls serve() before starting, because that
// creates the server and points apiBase at its port. What was read from the reply is then checked
// in castConfig(), and what was sent in the server's recorded requests.
class tst_StreamReplies : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readsTheReply_data();
    void readsTheReply();
    void missingUrlLeavesTheTokenOut();
    void deviceIdCannotAddFields();

private:
    void serve(std::string startBody);
    // Replaced by each serve() call and kept as a member so that it still listens after serve()
    // returns.
    std::unique_ptr<LocalServer> m_server;
};

void tst_StreamReplies::init()
{
    // Clears the media address left by the previous row; with one set, startStream could succeed
    // without asking the server.
    castConfig() = CastConfig{};
    castConfig().token = "session-token";
    castConfig().sbid = "1001";
}

// Stops answer 200; every start answers the given body.
void tst_StreamReplies::serve(std::string startBody)
{
    // The body is captured by value because the handler runs after serve() has returned and its
    // parameter is gone.
    m_server = std::make_unique<LocalServer>([startBody](const kvtest::HttpRequest& request) {
        const bool start = std::string_view(request.target()).ends_with("/websocket/start");
        return kvtest::textAnswer(200, start ? startBody : std::string(R"({"code":200})"));
    });
    QVERIFY(m_server->listening());
    castConfig().apiBase = "http://127.0.0.1:" + std::to_string(m_server->port()) + "/backend";
}

void tst_StreamReplies::readsTheReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");

    QTest::newRow("members in a nested data object")
        << QByteArray(R"({"code":200,"data":{"ws":"ws://10.0.0.2:9000/media/1001","token":"m-1","via":"edge"}})")
        << "ws://10.0.0.2:9000/media/1001"
        << "m-1";
    QTest::newRow("host and port without ws")
        << QByteArray(R"({"code":200,"data":{"host":"10.1.2.3","port":9001,"token":"m-2"}})") << "ws://10.1.2.3:9001"
        << "m-2";
    // The empty outer token must not end the search; the filled one inside data is used.
    QTest::newRow("empty token, the real one later")
        << QByteArray(R"({"code":200,"token":"","data":{"ws":"ws://h/m","token":"m-3"}})") << "ws://h/m"
        << "m-3";
    // A quoted 200 counts as success just like the number.
    QTest::newRow("code as a string") << QByteArray(R"({"code":"200","data":{"ws":"ws://h/m","token":"m-4"}})")
                                      << "ws://h/m"
                                      << "m-4";
}

void tst_StreamReplies::readsTheReply()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, url);
    QFETCH(QString, token);
    serve(body.toStdString());
    std::string error;
    QVERIFY2(startStream(castConfig(), error), error.c_str());
    QCOMPARE(QString::fromStdString(castConfig().mediaUrl), url);
    QCOMPARE(QString::fromStdString(castConfig().mediaToken), token);
}

void tst_StreamReplies::missingUrlLeavesTheTokenOut()
{
    // The token appears twice, the second time with spaces around the colon. Both values have to
    // be blanked in the quoted reply while its other characters, spacing included, stay as they
    // were. Port 0 without a host yields no address, so the start fails.
    serve(R"({"code":200,"data":{"token":"m-secret","port":0,"note":"x"},"token" : "m-secret2"})");
    std::string error;
    QVERIFY(!startStream(castConfig(), error));
    QCOMPARE(
        QString::fromStdString(error),
        QStringLiteral(R"(start missing ws/token: {"code":200,"data":{"token":"","port":0,"note":"x"},"token" : ""})"));
    QVERIFY(castConfig().mediaToken.empty());
}

void tst_StreamReplies::deviceIdCannotAddFields()
{
    serve(R"({"code":200,"data":{"ws":"ws://h/m","token":"m-5"}})");
    // Sent unencoded, this id would close the sbid field and add a player field of its own. With &
    // as %26 and = as %3D it stays one value.
    castConfig().sbid = "12-3&player=mjpeg";
    std::string error;
    QVERIFY2(startStream(castConfig(), error), error.c_str());
    const auto requests = m_server->requests();
    // The first recorded request is the stop, the second the start.
    QCOMPARE(requests.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(requests[0].body()),
             QStringLiteral("sbid=12-3%26player%3Dmjpeg&id=12-3%26player%3Dmjpeg"));
    QCOMPARE(QString::fromStdString(requests[1].body()),
             QStringLiteral("sbid=12-3%26player%3Dmjpeg&id=12-3%26player%3Dmjpeg&player=h264"));
    QCOMPARE(QString::fromStdString(std::string(requests[1]["Authorization"])), QStringLiteral("Bearer session-token"));
    QCOMPARE(QString::fromStdString(std::string(requests[1]["token"])), QStringLiteral("session-token"));
}

QTEST_APPLESS_MAIN(tst_StreamReplies)
#include "tst_stream_replies.moc"
