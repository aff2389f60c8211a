// HTTP requests against a local server: what goes out, what comes back, and responses that end
// too early.
#include "local_server.h"
#include "platform/http/http.h"

#include <QTest>

#include <future>

using namespace kv::http;
using kvtest::HttpAnswer;
using kvtest::HttpRequest;
using kvtest::LocalServer;

namespace {

// Outcome of one sendTo(). The defaults stand when it stops before sending: status 0 and an empty
// body then mean that no response was read.
struct Sent {
    bool ok = false;
    std::error_code ec;
    int status = 0;
    std::string body;
};

// Opens a connection, then a request on it, adds the headers in the given order and sends. The
// first step to fail returns at once with ok false and its error in ec. Status and body are copied
// even when send() fails, so a test can also check what a failed request leaves behind.
Sent sendTo(const Session& session, std::uint16_t port, const std::string& method, const std::string& path,
            std::string_view body = {}, const std::vector<std::pair<std::string, std::string>>& headers = {})
{
    Sent sent;
    auto connection = Connection::open(session, "127.0.0.1", port, sent.ec);
    if (!connection)
        return sent;
    auto request = Request::open(*connection, method, path, false, sent.ec);
    if (!request)
        return sent;
    for (const auto& [name, value] : headers)
        if (!request->addHeader(name, value, sent.ec))
            return sent;
    sent.ok = request->send(body, sent.ec);
    sent.status = request->status();
    sent.body = request->body();
    return sent;
}

}  // namespace

// Qt Test runs init() before each test function and each data row, so every one starts with a new
// Session, and timeouts set by one test do not carry over to the next.
class TestHttpRequest : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> session;

private slots:
    void init()
    {
        std::error_code ec;
        session = Session::open("kv-test/1", ec);
        QVERIFY2(session, ec.message().c_str());
    }

    void requestCarriesMethodPathHeadersAndBody()
    {
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "pong"); });
        QVERIFY(server.listening());
        // The escape %E4 is not valid UTF-8 once decoded. It has to reach the server exactly as
        // written, so a client that decoded or re-encoded the target would fail the comparison
        // below.
        const Sent sent = sendTo(*session, server.port(), "POST", "/api/x?y=1&z=%E4", "a=1&b=2",
                                 {{"Content-Type", "application/x-www-form-urlencoded"}, {"token", "t0k"}});
        QVERIFY2(sent.ok, sent.ec.message().c_str());
        QCOMPARE(sent.status, 200);
        QCOMPARE(sent.body, std::string("pong"));

        const auto requests = server.requests();
        QCOMPARE(requests.size(), std::size_t(1));
        const HttpRequest& got = requests.front();
        QCOMPARE(std::string(got.method_string()), std::string("POST"));
        QCOMPARE(std::string(got.target()), std::string("/api/x?y=1&z=%E4"));
        QCOMPARE(got.body(), std::string("a=1&b=2"));
        QCOMPARE(std::string(got["Content-Type"]), std::string("application/x-www-form-urlencoded"));
        QCOMPARE(std::string(got["token"]), std::string("t0k"));
        // From here on the headers are ones the test never added: User-Agent is the name given to
        // Session::open(), Host carries the port because it is not the default one, and
        // Content-Length is the 7 bytes of "a=1&b=2".
        QCOMPARE(std::string(got["User-Agent"]), std::string("kv-test/1"));
        QCOMPARE(std::string(got["Host"]), "127.0.0.1:" + std::to_string(server.port()));
        QCOMPARE(std::string(got["Content-Length"]), std::string("7"));
    }

    void anyStatusIsACompletedRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("201") << 201;
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
        QTest::newRow("502") << 502;
    }

    // send() succeeds for any complete response, 4xx and 5xx included. A caller has to look at
    // status() to learn whether the server agreed, and the body of an error answer stays readable.
    void anyStatusIsACompletedRequest()
    {
        QFETCH(int, status);
        LocalServer server([status](const HttpRequest&) { return kvtest::textAnswer(status, "why"); });
        const Sent sent = sendTo(*session, server.port(), "GET", "/");
        QVERIFY2(sent.ok, sent.ec.message().c_str());
        QCOMPARE(sent.status, status);
        QCOMPARE(sent.body, std::string("why"));
    }

    // Each row is the whole byte stream the server sends before it closes the connection. What
    // counts is whether the framing announced by the head was satisfied by then; the body column
    // matters only for rows that succeed.
    void bodyMustReachItsEnd_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("content-length whole")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello") << true << QByteArray("hello");
        // Only 10 of the 100 announced bytes come before the close, so the partial body must be
        // reported as an error and not passed off as complete.
        QTest::newRow("content-length cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789") << false << QByteArray();
        QTest::newRow("chunked whole") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")
                                       << true << QByteArray("hello");
        // The chunk itself is whole, but the closing "0" chunk is absent, so the client cannot
        // know that the body ended here.
        QTest::newRow("chunked without last chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n") << false
            << QByteArray();
        // With neither a length nor chunks, the close itself marks the end of the body, so the
        // same event that breaks the rows above completes this one.
        QTest::newRow("to the end of the connection")
            << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nall of it") << true << QByteArray("all of it");
        QTest::newRow("head cut short") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << false << QByteArray();
        // The 100 response is interim and the real answer follows it. A 204 has no body, so
        // success with an empty body is expected.
        QTest::newRow("interim response skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n") << true << QByteArray();
        QTest::newRow("not http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << QByteArray();
        // Three digits below 100 are no status; taken, 0 would read as "no response yet".
        QTest::newRow("status 000") << QByteArray("HTTP/1.1 000 OK\r\nContent-Length: 2\r\n\r\nok") << false
                                    << QByteArray();
        QTest::newRow("status 099") << QByteArray("HTTP/1.1 099 OK\r\nContent-Length: 2\r\n\r\nok") << false
                                    << QByteArray();
    }

    void bodyMustReachItsEnd()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, ok);
        QFETCH(QByteArray, body);
        // The handler runs on a server thread and gets its own copy of the bytes. Setting raw
        // makes the server ignore the response member and close after sending.
        LocalServer server([raw](const HttpRequest&) {
            HttpAnswer answer;
            answer.raw = raw.toStdString();
            return answer;
        });
        const Sent sent = sendTo(*session, server.port(), "GET", "/");
        QCOMPARE(sent.ok, ok);
        if (ok)
            QCOMPARE(QByteArray::fromStdString(sent.body), body);
        else
            QVERIFY(sent.ec);
    }

    // A body over the limit fails as soon as it is announced or overrun, whatever the server goes on
    // to send: the default stops a server that announces 256 MiB.
    void bodyIsBounded_data()
    {
        // Limits are inclusive: 10 bytes pass under a limit of 10 and 11 do not. The rows cover
        // the three ways a body can be framed, since only Content-Length lets the client refuse
        // before reading any of the body.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<qint64>("limit");  // 0: the default
        QTest::addColumn<bool>("ok");
        const QByteArray ten = "0123456789";
        QTest::newRow("at the limit") << "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n" + ten << qint64(10) << true;
        QTest::newRow("one over") << "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n" + ten + "x" << qint64(10) << false;
        // Two chunks of 6 bytes make 12. The first fits under the limit of 10 and the second
        // overruns it, so the count has to run across chunks and not start again with each.
        QTest::newRow("chunked over") << QByteArray(
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n012345\r\n6\r\n678901\r\n0\r\n\r\n")
                                      << qint64(10) << false;
        QTest::newRow("to the end of the connection, over")
            << "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + ten + ten << qint64(10) << false;
        // 268435456 is 256 * 1024 * 1024. Only ten bytes follow before the close, so the error
        // must come from the announced length; a client that read on would report a body cut short
        // instead of one too large.
        QTest::newRow("256 MiB announced, default limit")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 268435456\r\n\r\n") + ten << qint64(0) << false;
    }
    void bodyIsBounded()
    {
        // This does not use sendTo() because the limit has to be set between Request::open() and
        // send().
        QFETCH(QByteArray, raw);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        LocalServer server([raw](const HttpRequest&) {
            HttpAnswer answer;
            answer.raw = raw.toStdString();
            return answer;
        });
        std::error_code ec;
        auto connection = Connection::open(*session, "127.0.0.1", server.port(), ec);
        QVERIFY(connection);
        auto request = Request::open(*connection, "GET", "/", false, ec);
        QVERIFY(request);
        // With 0 the setter is not called at all, which leaves the built-in default in force.
        if (limit > 0)
            request->setBodyLimit(std::size_t(limit));
        QCOMPARE(request->send({}, ec), ok);
        // The one row that succeeds fills its limit exactly, so the limit doubles as the expected
        // size. The others must fail with this particular error, since any other would mean the
        // limit was not what stopped them.
        if (ok)
            QCOMPARE(request->body().size(), std::size_t(limit));
        else
            QCOMPARE(ec, make_error_code(Error::bodyTooLarge));
    }

    // The Content-Length in an answer to HEAD tells what a GET would have returned. A client that
    // waited for those 1234 bytes would see the connection close and wrongly report a body cut
    // short.
    void headRequestHasNoBody()
    {
        LocalServer server([](const HttpRequest&) {
            HttpAnswer answer;
            answer.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n";
            return answer;
        });
        const Sent sent = sendTo(*session, server.port(), "HEAD", "/");
        QVERIFY2(sent.ok, sent.ec.message().c_str());
        QCOMPARE(sent.status, 200);
        QVERIFY(sent.body.empty());
    }

    void silentServerTimesOut()
    {
        // The handler blocks on this until the test releases it, so the server accepts the request
        // but sends nothing while the client waits.
        std::promise<void> released;
        std::shared_future<void> release = released.get_future().share();
        LocalServer server([release](const HttpRequest&) {
            release.wait();
            return kvtest::textAnswer(200, "late");
        });
        // The 200 ms in the third place is what ends the wait. The timeouts are set on the session
        // before sendTo() opens its connection from it.
        session->setTimeouts({std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::milliseconds(200)});
        const Sent sent = sendTo(*session, server.port(), "GET", "/");
        // Released before the checks, because a failing QVERIFY or QCOMPARE returns from the
        // function at once and would leave the handler still waiting.
        released.set_value();
        QVERIFY(!sent.ok);
        QCOMPARE(sent.status, 0);
        QVERIFY(sent.ec);
    }

    void refusedConnectionFails()
    {
        // The inner block destroys the server before the request is made, so the port is one that
        // was just in use and no longer has this server listening on it.
        std::uint16_t port = 0;
        {
            LocalServer gone([](const HttpRequest&) { return kvtest::textAnswer(200, ""); });
            port = gone.port();
        }
        const Sent sent = sendTo(*session, port, "GET", "/");
        QVERIFY(!sent.ok);
        QVERIFY(sent.ec);
    }

    // Rows are grouped by the step that must refuse them: host and port in Connection::open(),
    // method and path in Request::open(), name and value in addHeader(). The host "h" need not
    // exist, because nothing is sent; the later rows depend on Connection::open() accepting it
    // without reaching it.
    void malformedPartsAreRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("headerName");
        QTest::addColumn<QString>("headerValue");
        QTest::addColumn<int>("error");
        QTest::newRow("empty host") << "" << 80 << "GET"
                                    << "/"
                                    << ""
                                    << "" << int(Error::invalidHost);
        QTest::newRow("port 0") << "h" << 0 << "GET"
                                << "/"
                                << ""
                                << "" << int(Error::invalidHost);
        QTest::newRow("host with blank") << "a b" << 80 << "GET"
                                         << "/"
                                         << ""
                                         << "" << int(Error::invalidHost);
        QTest::newRow("method with blank") << "h" << 80 << "GET /x"
                                           << "/"
                                           << ""
                                           << "" << int(Error::invalidMethod);
        QTest::newRow("empty method") << "h" << 80 << ""
                                      << "/"
                                      << ""
                                      << "" << int(Error::invalidMethod);
        QTest::newRow("relative path") << "h" << 80 << "GET"
                                       << "x"
                                       << ""
                                       << "" << int(Error::invalidPath);
        // Let through, the line break would end the request line early and turn "X: y" into a
        // header of its own.
        QTest::newRow("path with CRLF") << "h" << 80 << "GET"
                                        << "/a\r\nX: y"
                                        << ""
                                        << "" << int(Error::invalidPath);
        QTest::newRow("header value with CRLF") << "h" << 80 << "GET"
                                                << "/"
                                                << "token"
                                                << "a\r\nX-Evil: 1" << int(Error::invalidHeader);
        // A colon separates a name from its value, so "a:b" would reach the server as header "a"
        // with a different value.
        QTest::newRow("header name with colon") << "h" << 80 << "GET"
                                                << "/"
                                                << "a:b"
                                                << "v" << int(Error::invalidHeader);
    }

    void malformedPartsAreRefused()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, headerName);
        QFETCH(QString, headerValue);
        QFETCH(int, error);
        std::error_code ec;
        // Each step runs only if the one before it accepted its input, and ec keeps the error of
        // the step that refused. Comparing that error afterwards also catches a row refused by the
        // wrong step or for the wrong reason.
        auto connection = Connection::open(*session, host.toStdString(), std::uint16_t(port), ec);
        if (connection) {
            auto request = Request::open(*connection, method.toStdString(), path.toStdString(), false, ec);
            if (request)
                QVERIFY(!request->addHeader(headerName.toStdString(), headerValue.toStdString(), ec));
        }
        QCOMPARE(ec, make_error_code(static_cast<Error>(error)));
    }
};

// The test class is declared in this .cpp file with Q_OBJECT, so the moc output has to be included
// after it.
QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_http_request.moc"
