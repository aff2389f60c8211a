// The program itself: loopback-only ports, the envelope of unknown paths, the request recorder and the
// refusal of bad options.

#include "sim_process.h"

#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using kvtest::SimProcess;

namespace {

// Blocks for up to three seconds. A refused connection and a timeout both come back as false, and
// the socket closes when the function returns.
bool connects(const QHostAddress& address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(3000);
}

QString kvSim()
{
    // Without KV_BIN_DIR in the environment the path becomes "/kv-sim", so the variable must be
    // set for the tests that start the program themselves.
    return qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv-sim");
}

}  // namespace

class tst_SimServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loopbackOnly();
    void unknownPath_data();
    void unknownPath();
    void recordsRequests();
    void badOptions_data();
    void badOptions();
    void portInUse();

private:
    // One simulator serves the tests that send requests, so its request log carries over from one
    // test to the next. badOptions and portInUse start processes of their own.
    std::unique_ptr<SimProcess> m_sim;
};

void tst_SimServer::initTestCase()
{
    m_sim = std::make_unique<SimProcess>(kvtest::SimOptions{.staff = {{"ops", "pw"}}, .customers = {{"alice", "pa"}}});
    // A failure here makes Qt Test skip the remaining tests, so they may rely on a running
    // simulator.
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
}

void tst_SimServer::loopbackOnly()
{
    // These connections must succeed first. They show that both ports are being listened on,
    // without which the refusals checked below would prove nothing.
    for (quint16 port : {m_sim->adminPort(), m_sim->userPort()}) {
        QVERIFY(connects(QHostAddress::LocalHost, port));
        QVERIFY(connects(QHostAddress::LocalHostIPv6, port));
    }
    int tried = 0;
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        // Loopback addresses are meant to connect and would fail the check below. Link-local ones
        // are left out too and not counted, so a machine with only these two kinds ends in the
        // skip.
        if (a.isLoopback() || a.isLinkLocal())
            continue;
        QVERIFY2(!connects(a, m_sim->adminPort()), qPrintable(a.toString()));
        QVERIFY2(!connects(a, m_sim->userPort()), qPrintable(a.toString()));
        ++tried;
    }
    // With no address tried, the loop would pass without having tested anything, so the result is
    // reported as skipped instead.
    if (tried == 0)
        QSKIP("this machine has no address besides loopback");
}

void tst_SimServer::unknownPath_data()
{
    // Each path is put straight after the port number, so it has to begin with a slash.
    QTest::addColumn<QString>("path");
    QTest::newRow("unknown route") << "/backend/client/nothing";
    QTest::newRow("outside the API") << "/admin/login";
    QTest::newRow("demo base, no /backend") << "/client/device_list";
    // Expects the two slashes not to be merged into one before the route is looked up.
    QTest::newRow("doubled slash") << "/backend//admin/login";
}

void tst_SimServer::unknownPath()
{
    QFETCH(QString, path);
    const SimProcess::Reply r =
        SimProcess::get(QStringLiteral("http://127.0.0.1:%1%2").arg(m_sim->userPort()).arg(path));
    // An unknown path is a 404 in both the HTTP status and the JSON body. The refusals in
    // tst_SimStreams differ: there the HTTP status stays 200 and only the body carries the error.
    QCOMPARE(r.status, 404);
    QCOMPARE(r.json.value("code").toInt(), 404);
    // Compared as a QJsonValue because a missing key is Undefined, not false. With toBool() a
    // reply without "success" would pass.
    QCOMPARE(r.json.value("success"), QJsonValue(false));
}

void tst_SimServer::recordsRequests()
{
    // Earlier tests have already sent requests, and the checks below count entries and pick them
    // by index, so the log must start empty.
    QVERIFY(m_sim->reset());
    QVERIFY(m_sim->requests().isEmpty());
    const QString token = m_sim->customerToken("alice", "pa");
    // The query tests decoding: %E4%B8%AD is the UTF-8 form of one Chinese character and + stands
    // for a space, so q must be recorded as that character, a space and x.
    SimProcess::get(m_sim->userBase() + "/client/device_list?page=1&pagesize=200&q=%E4%B8%AD+x&token=" + token,
                    {{"X-KV-Channel", "pc-win"}, {"Authorization", "Bearer " + token.toUtf8()}});
    // %2B decodes to a plus sign, so the digest below is taken of "a+b"; a bare + would have meant
    // a space. This is not the password ops was set up with, so the entry is expected in the log
    // whether or not the login succeeds.
    SimProcess::post(m_sim->adminBase() + "/admin/login", "account=ops&username=ops&password=a%2Bb");

    const QJsonArray all = m_sim->requests();
    QCOMPARE(all.size(), 3);  // the login of customerToken, the list, the staff login; inspection is not recorded
    const QJsonObject list = all.at(1).toObject();
    QCOMPARE(list.value("backend").toString(), QStringLiteral("user"));
    QCOMPARE(list.value("port").toInt(), int(m_sim->userPort()));
    QCOMPARE(list.value("method").toString(), QStringLiteral("GET"));
    // The path keeps the /backend prefix and the route drops it. The filters at the end of this
    // test use one form each.
    QCOMPARE(list.value("path").toString(), QStringLiteral("/backend/client/device_list"));
    QCOMPARE(list.value("route").toString(), QStringLiteral("client/device_list"));
    QVERIFY(list.value("remote").toString() == "127.0.0.1" || list.value("remote").toString() == "::1");
    // The query is an array of name and value pairs, so this comparison checks the order as well
    // as the values.
    QCOMPARE(list.value("query").toArray(),
             QJsonArray({QJsonArray{"page", "1"}, QJsonArray{"pagesize", "200"},
                         QJsonArray{"q", QStringLiteral("中 x")}, QJsonArray{"token", token}}));
    const QJsonObject headers = list.value("headers").toObject();
    // The header was sent as X-KV-Channel; recorded names are looked up in lower case.
    QCOMPARE(headers.value("x-kv-channel").toString(), QStringLiteral("pc-win"));
    QCOMPARE(headers.value("authorization").toString(), "Bearer " + token);

    const QJsonArray logins = m_sim->requests("admin/login");
    QCOMPARE(logins.size(), 1);
    const QJsonObject login = logins.first().toObject();
    QCOMPARE(login.value("backend").toString(), QStringLiteral("admin"));
    // Form fields in their sending order; the password only as its digest.
    QCOMPARE(login.value("form").toArray(),
             QJsonArray({QJsonArray{"account", "ops"}, QJsonArray{"username", "ops"},
                         QJsonArray{"password", SimProcess::secretDigest("a+b")}}));
    // The staff login was the last request, so asking for entries after its seq must give none.
    // This also shows that the entry with that seq is itself left out.
    QCOMPARE(m_sim->requests({}, login.value("seq").toInteger()).size(), 0);
    QCOMPARE(m_sim->requests("/backend/admin/login").size(), 1);
}

void tst_SimServer::badOptions_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("config");  // written to a file passed with --config when not empty
    // Only a fragment that standard error must contain, so the rest of the wording can change
    // without breaking a row.
    QTest::addColumn<QString>("message");

    QTest::newRow("fixed --port") << QStringList{"--port", "5"} << QByteArray() << "--port takes only 0";
    QTest::newRow("negative devices") << QStringList{"--devices", "-1"} << QByteArray() << "devices must be";
    QTest::newRow("too many devices") << QStringList{"--devices", "100001"} << QByteArray() << "devices must be";
    QTest::newRow("bad seed") << QStringList{"--seed", "abc"} << QByteArray() << "seed must be";
    QTest::newRow("port out of range") << QStringList{"--admin-port", "70000"} << QByteArray() << "port from 1";
    // Each port is acceptable alone; only comparing the two can refuse them.
    QTest::newRow("same ports") << QStringList{"--admin-port", "40001", "--user-port", "40001"} << QByteArray()
                                << "must differ";
    QTest::newRow("account without password") << QStringList{"--staff", "ops"} << QByteArray() << "NAME:PASS";
    QTest::newRow("account without name") << QStringList{"--customer", ":pw"} << QByteArray() << "NAME:PASS";
    QTest::newRow("account twice") << QStringList{"--staff", "a:1", "--staff", "a:2"} << QByteArray() << "given twice";
    QTest::newRow("unknown fault key") << QStringList{"--fault", "admin/login,colour=red"} << QByteArray()
                                       << "unknown fault key";
    QTest::newRow("fault that does nothing") << QStringList{"--fault", "admin/login"} << QByteArray() << "does nothing";
    QTest::newRow("fault hold not 0 or 1") << QStringList{"--fault", "pay,hold=2"} << QByteArray() << "hold must be";
    QTest::newRow("fault body not an object")
        << QStringList{"--fault", "pay,body=[1]"} << QByteArray() << "body must be";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray() << "bogus";
    QTest::newRow("missing config") << QStringList{"--config", "/nonexistent/kv.json"} << QByteArray()
                                    << "cannot read config";
    // This row and those below pass their text through the config file. JSON and INI get the same
    // file name, so the name cannot tell the program which format it is reading.
    QTest::newRow("broken JSON") << QStringList() << QByteArray("{\"staff\": ") << "not valid JSON";
    QTest::newRow("JSON password not text")
        << QStringList() << QByteArray("{\"staff\": {\"a\": 1}}") << "must be a string";
    QTest::newRow("JSON unknown key") << QStringList() << QByteArray("{\"colour\": 1}") << "unknown setting";
    QTest::newRow("INI unknown section") << QStringList() << QByteArray("[admins]\na=b\n") << "unknown section";
    QTest::newRow("INI line without =") << QStringList() << QByteArray("[staff]\nops\n") << "expected key=value";
}

void tst_SimServer::badOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, config);
    QFETCH(QString, message);
    QTemporaryDir dir;
    if (!config.isEmpty()) {
        // The inner scope closes the file, which flushes it, before the program starts. The
        // directory is declared outside because it deletes its contents when destroyed, and the
        // program still has to read the file.
        QFile file(dir.filePath("kv-sim.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(config);
        args << "--config" << file.fileName();
    }
    QProcess sim;
    sim.start(kvSim(), args);
    // A program that accepted the bad option and kept running would fail here after ten seconds.
    QVERIFY(sim.waitForFinished(10000));
    // Bad options end with 2, while a port that cannot be opened ends with 1, as portInUse checks.
    QCOMPARE(sim.exitCode(), 2);
    const QString err = QString::fromUtf8(sim.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(sim.readAllStandardOutput().isEmpty());
}

void tst_SimServer::portInUse()
{
    QTcpServer holder;
    // With no port given the system picks a free one, and holder keeps it occupied until the test
    // returns.
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    QProcess sim;
    // User port 1 differs from the held port, so the options do not clash and the run gets as far
    // as listening.
    sim.start(kvSim(), {"--admin-port", QString::number(holder.serverPort()), "--user-port", "1"});
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 1);
    QVERIFY(QString::fromUtf8(sim.readAllStandardError()).contains(QStringLiteral("cannot listen")));
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_SimServer)
#include "tst_sim_server.moc"
