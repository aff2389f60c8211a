/*
 * Runs parseUrl over tables of URLs, once for those it must split into a secure flag, host, port
 * and path, and once for those it must refuse with a given error text. QtTest runs each check slot
 * once per row of the slot that has the same name plus _data. Columns are looked up by name and
 * type, so each QFETCH must match an addColumn in the paired slot.
 */
#include "cast/net/parsed_url.h"

#include <QTest>

using kvcast::ParsedUrl;

class TestParsedUrl : public QObject {
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        QTest::newRow("https default port")
            << "https://api.example.com/backend/x" << true << "api.example.com" << 443 << "/backend/x";
        QTest::newRow("http default port") << "http://h/a?b=1" << false << "h" << 80 << "/a?b=1";
        QTest::newRow("ws with port") << "ws://host:9000" << false << "host" << 9000 << "/";
        QTest::newRow("wss default") << "wss://host/room" << true << "host" << 443 << "/room";
        // A question mark ends the host just as a slash does, and the missing path becomes "/", so
        // "?x=1" comes out as "/?x=1".
        QTest::newRow("query without path") << "ws://host?x=1" << false << "host" << 80 << "/?x=1";
        QTest::newRow("port and query") << "ws://host:81?x=1" << false << "host" << 81 << "/?x=1";
        QTest::newRow("bracketed v6 not split") << "wss://[::1]:8443/a" << true << "[::1]:8443" << 443 << "/a";
        QTest::newRow("bracketed v6") << "http://[::1]/" << false << "[::1]" << 80 << "/";
        // The path starts at the first slash after the host, and later slashes stay inside it,
        // here in the query.
        QTest::newRow("slash wins over later query") << "http://h/p?q=/r" << false << "h" << 80 << "/p?q=/r";
        QTest::newRow("empty host") << "http:///x" << false << "" << 80 << "/x";
        QTest::newRow("highest port") << "http://h:65535/" << false << "h" << 65535 << "/";
    }

    void parses()
    {
        QFETCH(QString, url);
        QFETCH(bool, secure);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, path);
        ParsedUrl parsed;
        std::string error;
        QVERIFY2(kvcast::parseUrl(url.toStdString(), parsed, error), error.c_str());
        QCOMPARE(parsed.secure, secure);
        QCOMPARE(QString::fromStdString(parsed.host), host);
        QCOMPARE(parsed.port, port);
        QCOMPARE(QString::fromStdString(parsed.path), path);
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("error");
        const QString scheme = "url must be http(s)/ws(s)";
        QTest::newRow("upper-case scheme") << "WS://host/" << scheme;
        QTest::newRow("ftp") << "ftp://host/" << scheme;
        QTest::newRow("no scheme") << "host:80/x" << scheme;
        QTest::newRow("empty") << "" << scheme;
        QTest::newRow("half a scheme") << "http:/" << scheme;
        QTest::newRow("port not a number") << "http://h:8o/"
                                           << "bad port in url";
        QTest::newRow("empty port") << "http://h:/"
                                    << "bad port in url";
        QTest::newRow("port 0") << "http://h:0/"
                                << "bad port in url";
        // One past 65535, the highest port accepted in the table above; the value is refused and
        // not wrapped to 0.
        QTest::newRow("port past 16 bits") << "http://h:65536/"
                                           << "bad port in url";
        // These digits do not fit a 32-bit int, so overflow in the conversion must also end in the
        // port error.
        QTest::newRow("port past int") << "http://h:99999999999/"
                                       << "bad port in url";
        QTest::newRow("signed port") << "http://h:-80/"
                                     << "bad port in url";
    }

    void refuses()
    {
        QFETCH(QString, url);
        QFETCH(QString, error);
        ParsedUrl parsed;
        // Filled beforehand so that the last check can show that a refused URL leaves the host
        // already in the output alone.
        parsed.host = "kept";
        std::string got;
        QVERIFY(!kvcast::parseUrl(url.toStdString(), parsed, got));
        QCOMPARE(QString::fromStdString(got), error);
        QCOMPARE(parsed.host, std::string("kept"));
    }
};

QTEST_GUILESS_MAIN(TestParsedUrl)
#include "tst_parsed_url.moc"
