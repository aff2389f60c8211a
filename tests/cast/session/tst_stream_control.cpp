// Stream start and stop against kv-sim: what is sent (stop first, then start, with the device id
// and the token), the held-stream retry, and the texts of every failure.
#include "cast/session/cast_state.h"
#include "cast/session/stream_control.h"
#include "sim_process.h"

#include <QtTest>

using namespace kvcast;
using kvtest::SimProcess;

namespace {

// Drives startStream and stopStream against one simulator process and judges them by the requests
// it recorded, the error text and what is left in castConfig(). init() puts the simulator and the
// shared config back before each test function and each data row, so a test may break the base URL
// or drop the token without affecting the next. Faults added to the simulator shape the start
// replies, and the form helpers read the recorded fields as name and value pairs. The wording of
// refused starts is also checked directly through startErrorText, without a request.
QString formValue(const QJsonObject& request, const QString& key)
{
    for (const QJsonValue& pair : request.value("form").toArray()) {
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    }
    return {};
}

// Keeps the order and any repeated names, so comparing the result with a list also rules out extra
// fields.
QStringList formKeys(const QJsonObject& request)
{
    QStringList keys;
    for (const QJsonValue& pair : request.value("form").toArray())
        keys << pair.toArray().at(0).toString();
    return keys;
}

}  // namespace

class tst_StreamControl : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startSendsStopThenStart_data();
    void startSendsStopThenStart();
    void heldStreamIsRetriedOnce();
    void heldStreamTwiceFails();
    void failureTexts_data();
    void failureTexts();
    void nothingSentWithoutTokenOrDevice_data();
    void nothingSentWithoutTokenOrDevice();
    void givenMediaUrlSendsNothing();
    void transportFailure();
    void startErrorTexts_data();
    void startErrorTexts();

private:
    QStringList streamRoutes();
    // Started once for the whole run, as it is a separate process; init() only resets its state.
    std::unique_ptr<SimProcess> m_sim;
    // Serves the set-up requests made here and is also the session token that init() puts into the
    // config.
    QString m_token;
    // Decimal text of the first listed device's id, fixed for the run.
    QString m_sbid;
};

void tst_StreamControl::initTestCase()
{
    m_sim = std::make_unique<SimProcess>(kvtest::SimOptions{.staff = {{"ops", "pw-ops"}}, .devices = 4});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    m_token = m_sim->staffToken("ops", "pw-ops");
    QVERIFY(!m_token.isEmpty());
    const auto list = SimProcess::post(m_sim->adminBase() + "/ops.device.list.json", "page=1&pagesize=1",
                                       "application/x-www-form-urlencoded",
                                       {{"Authorization", "Bearer " + m_token.toUtf8()}, {"token", m_token.toUtf8()}});
    const QJsonValue data = list.json.value("data");
    // The rows may be the data value itself or sit in its list member, and both shapes are
    // accepted.
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value("list").toArray();
    QVERIFY(!rows.isEmpty());
    m_sbid = QString::number(rows.first().toObject().value("devId").toInteger());
    // A missing or non-numeric devId turns into 0, which would otherwise pass as a device id.
    QVERIFY(m_sbid != "0");
}

void tst_StreamControl::init()
{
    QVERIFY(m_sim->reset());
    // Each case starts from no stream at the backend.
    SimProcess::post(m_sim->adminBase() + "/websocket/stop", ("sbid=" + m_sbid).toUtf8(),
                     "application/x-www-form-urlencoded", {{"token", m_token.toUtf8()}});
    // This second reset drops the record of the stop just posted. Without it,
    // startSendsStopThenStart would not find exactly two requests.
    QVERIFY(m_sim->reset());
    CastConfig& config = castConfig();
    // A fresh config also clears the media URL and token of the test before. If they stayed,
    // startStream would take them as given and send nothing.
    config = CastConfig{};
    config.apiBase = m_sim->adminBase().toStdString();
    config.token = m_token.toStdString();
    config.sbid = m_sbid.toStdString();
}

// Lists the recorded stream requests in order and leaves out other routes, so set-up traffic
// cannot disturb a comparison.
QStringList tst_StreamControl::streamRoutes()
{
    QStringList routes;
    for (const QJsonValue& r : m_sim->requests()) {
        const QString route = r.toObject().value("route").toString();
        if (route.startsWith("websocket/"))
            routes << route;
    }
    return routes;
}

void tst_StreamControl::startSendsStopThenStart_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain base") << "";
    // The literal stands for three characters: slash, backslash, slash. The request paths expected
    // below are the same as for the plain base, so all three have to be trimmed before the route
    // is added.
    QTest::newRow("trailing slashes and backslashes") << "/\\/";
}

void tst_StreamControl::startSendsStopThenStart()
{
    QFETCH(QString, suffix);
    castConfig().apiBase += suffix.toStdString();
    std::string error;
    QVERIFY2(startStream(castConfig(), error), error.c_str());
    // The media address lies on the simulator's user port, although the start request went to the
    // admin base.
    QCOMPARE(QString::fromStdString(castConfig().mediaUrl),
             QStringLiteral("ws://127.0.0.1:%1/media/%2").arg(m_sim->userPort()).arg(m_sbid));
    QVERIFY(!castConfig().mediaToken.empty());
    // The media token is one issued for the stream, not the session token copied over.
    QVERIFY(castConfig().mediaToken != castConfig().token);

    const QJsonArray requests = m_sim->requests();
    // Counts requests of any route, so a retry or an additional call would show up here.
    QCOMPARE(requests.size(), 2);
    const QJsonObject stop = requests.at(0).toObject();
    const QJsonObject start = requests.at(1).toObject();
    QCOMPARE(stop.value("path").toString(), QStringLiteral("/backend/websocket/stop"));
    QCOMPARE(start.value("path").toString(), QStringLiteral("/backend/websocket/start"));
    QCOMPARE(formKeys(stop), QStringList({"sbid", "id"}));
    // Only the start names a player. Both requests carry the device id twice, as sbid and as id.
    QCOMPARE(formKeys(start), QStringList({"sbid", "id", "player"}));
    for (const QJsonObject& r : {stop, start}) {
        QCOMPARE(r.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(r.value("backend").toString(), QStringLiteral("admin"));
        QCOMPARE(formValue(r, "sbid"), m_sbid);
        QCOMPARE(formValue(r, "id"), m_sbid);
        const QJsonObject headers = r.value("headers").toObject();
        // The session token travels in two headers, with the Bearer prefix in one and bare in the
        // other.
        QCOMPARE(headers.value("authorization").toString(), "Bearer " + m_token);
        QCOMPARE(headers.value("token").toString(), m_token);
        QCOMPARE(headers.value("content-type").toString(), QStringLiteral("application/x-www-form-urlencoded"));
    }
    QCOMPARE(formValue(start, "player"), QStringLiteral("h264"));

    // The stream runs now; stopping it is one request that the backend answers with 200.
    QVERIFY2(stopStream(error), error.c_str());
    QCOMPARE(streamRoutes().last(), QStringLiteral("websocket/stop"));
}

void tst_StreamControl::heldStreamIsRetriedOnce()
{
    // The code is a member of the reply body, not the HTTP status. The fault is used up by the
    // first start, so the stop and start that follow get the normal answer.
    QVERIFY(m_sim->addFault(
        {{"route", "websocket/start"}, {"code", 500}, {"msg", "该设备已启动推流，请先停止"}, {"times", 1}}));
    std::string error;
    QVERIFY2(startStream(castConfig(), error), error.c_str());
    QCOMPARE(streamRoutes(), QStringList({"websocket/stop", "websocket/start", "websocket/stop", "websocket/start"}));
    QVERIFY(!castConfig().mediaUrl.empty());
}

void tst_StreamControl::heldStreamTwiceFails()
{
    // Two faults cover the first start and its retry. The route list below then shows that no
    // third attempt follows. The wording differs from the test above, yet it also counts as a held
    // stream.
    QVERIFY(m_sim->addFault({{"route", "websocket/start"}, {"code", 500}, {"msg", "设备占用中"}, {"times", 2}}));
    std::string error;
    QVERIFY(!startStream(castConfig(), error));
    QCOMPARE(QString::fromStdString(error), QStringLiteral("开流失败 code=500\n设备占用中"));
    QCOMPARE(streamRoutes(), QStringList({"websocket/stop", "websocket/start", "websocket/stop", "websocket/start"}));
    // A failed start must leave no media address behind, because a later start would take it as
    // given.
    QVERIFY(castConfig().mediaUrl.empty() && castConfig().mediaToken.empty());
}

void tst_StreamControl::failureTexts_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("errorStart");
    QTest::addColumn<QString>("errorHas");
    QTest::addColumn<int>("starts");

    // Here status sets the HTTP status itself, and the failure is worded differently from a
    // refusal carried in the body.
    QTest::newRow("HTTP 502, no retry") << QJsonObject{{"route", "websocket/start"}, {"status", 502}}
                                        << "start http 502 "
                                        << "" << 1;
    QTest::newRow("refused with a message")
        << QJsonObject{{"route", "websocket/start"}, {"code", 403}, {"msg", "无权限"}} << "开流失败 code=403\n无权限"
        << "" << 1;
    // The 502 is in the reply body this time. The plain refusal text gives way to an explanation
    // with the device id, and the backend's own message follows on a line of its own.
    QTest::newRow("device proxy unreachable")
        << QJsonObject{{"route", "websocket/start"}, {"code", 502}, {"msg", "device connect timeout"}}
        << "云机设备代理连不上（platform→设备 :9000）\nsbid="
        << "\ndevice connect timeout\n"
        << 1;
    // A code of 200 is not enough: without an address and a token the start fails and quotes the
    // reply.
    QTest::newRow("success without ws or token")
        << QJsonObject{{"route", "websocket/start"}, {"code", 200}, {"msg", "ok"}} << "start missing ws/token: {"
        << "" << 1;
}

void tst_StreamControl::failureTexts()
{
    QFETCH(QString, errorStart);
    QFETCH(QString, errorHas);
    QFETCH(int, starts);
    QFETCH(QJsonObject, fault);
    QVERIFY(m_sim->addFault(fault));
    std::string error;
    QVERIFY(!startStream(castConfig(), error));
    const QString text = QString::fromStdString(error);
    QVERIFY2(text.startsWith(errorStart), qPrintable(text));
    // An empty errorHas is contained in any text, so those rows check the beginning only.
    QVERIFY2(text.contains(errorHas), qPrintable(text));
    // Tells whether a retry took place: one start here, against two in heldStreamTwiceFails.
    QCOMPARE(streamRoutes().count("websocket/start"), starts);
    QVERIFY(castConfig().mediaUrl.empty());
}

void tst_StreamControl::nothingSentWithoutTokenOrDevice_data()
{
    QTest::addColumn<bool>("dropToken");
    QTest::newRow("no token") << true;
    QTest::newRow("no device") << false;
}

void tst_StreamControl::nothingSentWithoutTokenOrDevice()
{
    // The flag picks which of the two fields is emptied; the other keeps its value from init(), so
    // one missing field is enough to fail.
    QFETCH(bool, dropToken);
    (dropToken ? castConfig().token : castConfig().sbid).clear();
    std::string error;
    QVERIFY(!startStream(castConfig(), error));
    QCOMPARE(error, std::string("need KV_WEB_TOKEN (or --token) and --sbid (or --media-url + --media-token)"));
    // stopStream takes no config but reads the shared one. Its message replaces the text left in
    // error by the start.
    QVERIFY(!stopStream(error));
    QCOMPARE(error, std::string("no token/sbid"));
    QVERIFY(streamRoutes().isEmpty());
}

void tst_StreamControl::givenMediaUrlSendsNothing()
{
    castConfig().mediaUrl = "ws://127.0.0.1:1/media/x";
    castConfig().mediaToken = "given";
    std::string error;
    // Success here says nothing about the address being reachable, as startStream does not connect
    // to it.
    QVERIFY(startStream(castConfig(), error));
    QCOMPARE(castConfig().mediaToken, std::string("given"));
    QVERIFY(streamRoutes().isEmpty());
}

void tst_StreamControl::transportFailure()
{
    castConfig().apiBase = "http://127.0.0.1:1/backend";
    std::string error;
    QVERIFY(!startStream(castConfig(), error));
    // The wording of a failed connection is left open; only the presence of some text is required.
    QVERIFY(!error.empty());
    // This base fails on its scheme, so the text is fixed and can be compared in full.
    castConfig().apiBase = "ftp://host/backend";
    QVERIFY(!startStream(castConfig(), error));
    QCOMPARE(error, std::string("url must be http(s)/ws(s)"));
}

void tst_StreamControl::startErrorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");

    QTest::newRow("msg") << 500 << QByteArray(R"({"code":500,"msg":"busy"})") << "开流失败 code=500\nbusy";
    // Only the first 180 bytes of the body are quoted, and the heading line does not count towards
    // them. The body begins with 19 bytes up to the opening quote of the error text, so 161 of the
    // 300 letters remain.
    QTest::newRow("no msg: the start of the body")
        << 7 << QByteArray(R"({"code":7,"error":")" + QByteArray(300, 'e') + "\"}")
        << QString::fromUtf8(QByteArray("开流失败 code=7\n")
                             + QByteArray(R"({"code":7,"error":")" + QByteArray(300, 'e')).left(180));
    // The message speaks of a refused connection instead of a timeout and still gets the proxy
    // explanation. This row pins the whole text, including the closing advice and code.
    QTest::newRow("proxy by path") << 502
                                   << QByteArray(
                                          R"({"code":502,"msg":"dial http://10.0.0.9:9000/websocket/start: refused"})")
                                   << "云机设备代理连不上（platform→设备 :9000）\nsbid=12-3\n"
                                      "dial http://10.0.0.9:9000/websocket/start: refused\n"
                                      "请换一台在线机，或检查该机边车/代理是否存活。\n(code=502)";
}

void tst_StreamControl::startErrorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QByteArray, body);
    QCOMPARE(QString::fromStdString(startErrorText(code, body.toStdString(), "12-3")), text);
}

QTEST_GUILESS_MAIN(tst_StreamControl)
#include "tst_stream_control.moc"
