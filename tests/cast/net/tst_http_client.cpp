// The viewer's request helpers against a local server: the header sets, the reply, and the
// failures with their texts.
#include "cast/net/http_client.h"
#include "local_server.h"
#include "test_pki.h"

#include <QTest>

using kvcast::HttpReply;
using kvtest::HttpAnswer;
using kvtest::HttpRequest;
using kvtest::LocalServer;

namespace {

// The port comes from the running server, so a test must construct its LocalServer before it
// builds a URL. The caller appends the path, as in base(server) + "/x".
std::string base(const LocalServer& server)
{
    return "http://127.0.0.1:" + std::to_string(server.port());
}

// Tells a header that was not sent from one sent with an empty value, so the negative checks below
// mean the name is absent altogether.
bool has(const HttpRequest& request, const char* name)
{
    return request.find(name) != request.end();
}

}  // namespace

// Apart from the table of failures, the tests start a LocalServer with a canned answer, call a
// helper, then check what the caller got and, where it matters, what the server recorded. The
// helpers share the session behind httpSession() from one test to the next.
class TestHttpClient : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once after the last test, so the shared session is closed before the
    // process ends, whichever test used it last.
    void cleanupTestCase() { kvcast::closeHttpSession(); }

    // An empty token is a case of its own: it switches the test from expecting both token headers
    // to expecting neither.
    void formRequestSendsTheFormHeaders_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("token");
        QTest::newRow("post with token") << "POST"
                                         << "tok-1";
        QTest::newRow("get with token") << "GET"
                                        << "tok-2";
        QTest::newRow("post without token") << "POST"
                                            << "";
    }

    void formRequestSendsTheFormHeaders()
    {
        QFETCH(QString, method);
        QFETCH(QString, token);
        // The handler ignores the request and gives the same answer to anything, so a wrong header
        // or path shows up only in the recorded request checked below.
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "{\"code\":200}"); });
        HttpReply reply;
        std::string error;
        QVERIFY2(kvcast::httpFormRequest(method.toStdString(), base(server) + "/backend/websocket/start",
                                         "sbid=1&id=1&player=h264", token.toStdString(), reply, error),
                 error.c_str());
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, std::string("{\"code\":200}"));

        // The helper returns only once it has the reply, so the request is already recorded here;
        // at(0) needs that one entry.
        const HttpRequest got = server.requests().at(0);
        QCOMPARE(std::string(got.method_string()), method.toStdString());
        QCOMPARE(std::string(got.target()), std::string("/backend/websocket/start"));
        QCOMPARE(got.body(), std::string("sbid=1&id=1&player=h264"));
        QCOMPARE(std::string(got["Content-Type"]), std::string("application/x-www-form-urlencoded"));
        QCOMPARE(std::string(got["User-Agent"]), std::string("kv-pc-cast/0.1"));
        // A token goes out twice, as "Bearer tok-1" in Authorization and bare as "tok-1" in token.
        // Without one, both names must be missing, not sent empty.
        if (token.isEmpty()) {
            QVERIFY(!has(got, "Authorization"));
            QVERIFY(!has(got, "token"));
        } else {
            QCOMPARE(std::string(got["Authorization"]), "Bearer " + token.toStdString());
            QCOMPARE(std::string(got["token"]), token.toStdString());
        }
        QVERIFY(!has(got, "X-KV-Channel"));
    }

    // Unlike the form helper, this one sends the token in Authorization alone. The query must stay
    // in the target, and the reply bytes 0xff 0xd8, which are not valid UTF-8, must come back
    // unchanged.
    void jsonRequestSendsTheJsonHeaders()
    {
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "\xff\xd8jpeg"); });
        HttpReply reply;
        std::string error;
        QVERIFY(kvcast::httpJsonRequest("GET", base(server) + "/shot.jpg?sig=abc", "", "tok", reply, error));
        QCOMPARE(reply.body, std::string("\xff\xd8jpeg"));
        const HttpRequest got = server.requests().at(0);
        QCOMPARE(std::string(got.target()), std::string("/shot.jpg?sig=abc"));
        QCOMPARE(std::string(got["Content-Type"]), std::string("application/json"));
        QCOMPARE(std::string(got["Authorization"]), std::string("Bearer tok"));
        QVERIFY(!has(got, "token"));
    }

    // True means that a whole reply arrived, not that the server agreed: a 502 still returns true
    // with its body, so callers have to look at reply.status themselves.
    void errorStatusIsAReply()
    {
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(502, "bad gateway"); });
        HttpReply reply;
        std::string error;
        QVERIFY(kvcast::httpFormRequest("POST", base(server) + "/x", "", "", reply, error));
        QCOMPARE(reply.status, 502);
        QCOMPARE(reply.body, std::string("bad gateway"));
    }

    void bodyCutShortIsAFailure()
    {
        LocalServer server([](const HttpRequest&) {
            HttpAnswer answer;
            // The header promises 64 bytes but only 32 follow, so the connection ends in the
            // middle of the body.
            answer.raw = "HTTP/1.1 200 OK\r\nContent-Length: 64\r\n\r\n{\"code\":200,\"data\":{\"ws\":\"ws://h";
            return answer;
        });
        HttpReply reply;
        // A non-zero start value makes the later check for 0 prove that the call resets the status
        // on failure, rather than leaving the caller's old value. The part of the body that did
        // arrive must be dropped too.
        reply.status = 1;
        std::string error;
        QVERIFY(!kvcast::httpFormRequest("POST", base(server) + "/x", "", "t", reply, error));
        QCOMPARE(error, std::string("http send/recv failed"));
        QCOMPARE(reply.status, 0);
        QVERIFY(reply.body.empty());
    }

    void failuresHaveTheirTexts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("error");
        // The inner block destroys the server before any row uses its port, which leaves a number
        // that was just free to bind and now refuses connections.
        std::uint16_t closedPort = 0;
        {
            LocalServer gone([](const HttpRequest&) { return kvtest::textAnswer(200, ""); });
            closedPort = gone.port();
        }
        QTest::newRow("scheme") << "ftp://h/x"
                                << ""
                                << "url must be http(s)/ws(s)";
        QTest::newRow("bad port") << "http://h:x/"
                                  << ""
                                  << "bad port in url";
        QTest::newRow("no host") << "http:///x"
                                 << ""
                                 << "WinHttpConnect failed";
        QTest::newRow("refused") << QString("http://127.0.0.1:%1/x").arg(closedPort) << ""
                                 << "http send/recv failed";
        // Uses the same closed port as the row above but expects the header error. If the line
        // break were let through, the call would go on to connect and report "http send/recv
        // failed" instead.
        QTest::newRow("token with line break") << QString("http://127.0.0.1:%1/x").arg(closedPort) << "t\r\nX-Evil: 1"
                                               << "WinHttpAddRequestHeaders failed";
    }

    void failuresHaveTheirTexts()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        QFETCH(QString, error);
        HttpReply reply;
        std::string got;
        QVERIFY(!kvcast::httpFormRequest("GET", url.toStdString(), "", token.toStdString(), reply, got));
        QCOMPARE(QString::fromStdString(got), error);
    }

    // The certificate comes from a PKI made on the spot, which the client has not been told to
    // trust. The empty request list matters as much as the error: it shows that the request, with
    // its token, was never delivered.
    void untrustedServerIsRefused()
    {
        kvtest::TestPki pki;
        QString why;
        QVERIFY2(pki.make(kvtest::scratchDir() + "/pki", why), qPrintable(why));
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "secret"); }, {},
                           kvtest::TlsIdentity{pki.serverCertificate, pki.serverKey});
        HttpReply reply;
        std::string error;
        QVERIFY(!kvcast::httpFormRequest("GET", "https://localhost:" + std::to_string(server.port()) + "/", "", "tok",
                                         reply, error));
        QCOMPARE(error, std::string("http send/recv failed"));
        QVERIFY(server.requests().empty());
    }

    // Two calls without a close between them must give the same session. After closeHttpSession()
    // a request has to open a new one by itself, with no explicit call to do so, and the old value
    // is kept in first for the final comparison.
    void sessionReopensAfterClose()
    {
        const auto first = kvcast::httpSession();
        QVERIFY(first);
        QCOMPARE(kvcast::httpSession(), first);
        kvcast::closeHttpSession();
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "again"); });
        HttpReply reply;
        std::string error;
        QVERIFY(kvcast::httpFormRequest("GET", base(server) + "/", "", "", reply, error));
        QCOMPARE(reply.body, std::string("again"));
        QVERIFY(kvcast::httpSession() != first);
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
