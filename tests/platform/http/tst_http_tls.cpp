// https against a local TLS server whose certificate comes from a test CA: refused until that CA
// is trusted, and refused for a name the certificate does not carry.
#include "local_server.h"
#include "platform/http/http.h"
#include "test_pki.h"

#include <QTest>

#include <cstdlib>

using namespace kv::http;
using kvtest::HttpRequest;
using kvtest::LocalServer;

namespace {

// Fetches /secret over TLS and returns true only for status 200. Another status also gives false,
// but without an error from this function, so tests that expect a refusal check ec as well. The
// body is written only after send() succeeded; a caller's empty string stays empty when the
// handshake is refused.
bool getSecure(const Session& session, const std::string& host, std::uint16_t port, std::string& body,
               std::error_code& ec)
{
    auto connection = Connection::open(session, host, port, ec);
    if (!connection)
        return false;
    auto request = Request::open(*connection, "GET", "/secret", true, ec);
    if (!request || !request->send({}, ec))
        return false;
    body = request->body();
    return request->status() == 200;
}

}  // namespace

// The certificates are made once and shared, while each test opens its own session. Trust is added
// per session, so a CA accepted in one test must not make the certificate acceptable in another.
class TestHttpTls : public QObject {
    Q_OBJECT

    kvtest::TestPki pki;

    // The empty WebSocket handler is there to reach the third parameter, the identity that turns
    // the server into a TLS one.
    std::unique_ptr<LocalServer> serve(const std::string& cert, const std::string& key)
    {
        return std::make_unique<LocalServer>([](const HttpRequest&) { return kvtest::textAnswer(200, "inside"); },
                                             LocalServer::WsHandler{}, kvtest::TlsIdentity{cert, key});
    }

    static std::unique_ptr<Session> openSession()
    {
        std::error_code ec;
        auto session = Session::open("kv-test/1", ec);
        if (!session)
            qWarning("session: %s", ec.message().c_str());
        return session;
    }

private slots:
    // Runs once before the first test. Should openssl fail, its output is shown as the reason and
    // Qt Test skips the tests that need these files.
    void initTestCase()
    {
        QString error;
        QVERIFY2(pki.make(kvtest::scratchDir() + "/pki", error), qPrintable(error));
    }

    void untrustedCertificateIsRefused_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("by name") << "localhost";
        QTest::newRow("by address") << "127.0.0.1";
    }

    void untrustedCertificateIsRefused()
    {
        QFETCH(QString, host);
        auto server = serve(pki.serverCertificate, pki.serverKey);
        QVERIFY(server->listening());
        auto session = openSession();
        QVERIFY(session);
        std::string body;
        std::error_code ec;
        QVERIFY(!getSecure(*session, host.toStdString(), server->port(), body, ec));
        QVERIFY(ec);
        QVERIFY(body.empty());
        // No recorded request shows that the client gave up during the handshake, before the path
        // /secret went over the wire.
        QVERIFY(server->requests().empty());
    }

    void trustedCaIsAccepted_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("by name") << "localhost";
        QTest::newRow("by address") << "127.0.0.1";
    }

    void trustedCaIsAccepted()
    {
        QFETCH(QString, host);
        auto server = serve(pki.serverCertificate, pki.serverKey);
        auto session = openSession();
        QVERIFY(session);
        std::error_code ec;
        QVERIFY2(session->addTrustedCertificates(pki.caFile, ec), ec.message().c_str());
        std::string body;
        QVERIFY2(getSecure(*session, host.toStdString(), server->port(), body, ec), ec.message().c_str());
        QCOMPARE(body, std::string("inside"));
    }

    void extraCaFromEnvironmentIsAccepted()
    {
        auto server = serve(pki.serverCertificate, pki.serverKey);
        // The variable is set only while the session is opened, so this passes only if it is read
        // at that point. It is cleared before any check, because a failing QVERIFY returns early
        // and would leave it set for the tests that follow.
        qputenv("KV_HTTP_EXTRA_CA", QByteArray::fromStdString(pki.caFile));
        auto session = openSession();
        qunsetenv("KV_HTTP_EXTRA_CA");
        QVERIFY(session);
        std::string body;
        std::error_code ec;
        QVERIFY2(getSecure(*session, "localhost", server->port(), body, ec), ec.message().c_str());
        QCOMPARE(body, std::string("inside"));
    }

    // A configured CA file that cannot be loaded must fail Session::open() with its own error.
    // Going on without it would surface only later, as a refused certificate with no hint of the
    // cause.
    void unusableExtraCaFailsTheSession()
    {
        qputenv("KV_HTTP_EXTRA_CA", QByteArray::fromStdString(pki.caFile + ".missing"));
        std::error_code ec;
        auto session = Session::open("kv-test/1", ec);
        qunsetenv("KV_HTTP_EXTRA_CA");
        QVERIFY(!session);
        QCOMPARE(ec, make_error_code(Error::extraCaFile));
    }

    // The CA is trusted here, so the chain is in order and the name is the only ground left for
    // refusal. The certificate carries other.test alone, which matches neither the address nor
    // localhost.
    void certificateForAnotherNameIsRefused()
    {
        auto server = serve(pki.otherCertificate, pki.otherKey);
        auto session = openSession();
        QVERIFY(session);
        std::error_code ec;
        QVERIFY(session->addTrustedCertificates(pki.caFile, ec));
        std::string body;
        QVERIFY(!getSecure(*session, "127.0.0.1", server->port(), body, ec));
        QVERIFY(ec);
        QVERIFY(!getSecure(*session, "localhost", server->port(), body, ec));
        QVERIFY(server->requests().empty());
    }

    // The server answers in plain HTTP, which is no TLS handshake. The client must report an error
    // and not fall back to reading the clear answer.
    void plainServerRefusesTls()
    {
        LocalServer server([](const HttpRequest&) { return kvtest::textAnswer(200, "clear"); });
        auto session = openSession();
        std::string body;
        std::error_code ec;
        QVERIFY(!getSecure(*session, "127.0.0.1", server.port(), body, ec));
        QVERIFY(ec);
    }
};

QTEST_GUILESS_MAIN(TestHttpTls)
#include "tst_http_tls.moc"
