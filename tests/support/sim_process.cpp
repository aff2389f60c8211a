#include "sim_process.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <csignal>
#include <sys/prctl.h>

namespace kvtest {

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kRequestTimeoutMs = 30000;

QJsonObject accountMap(const QList<SimAccount>& accounts)
{
    QJsonObject o;
    // A name given twice keeps its last password, since insert replaces the value under an
    // existing key.
    for (const SimAccount& a : accounts)
        o.insert(a.name, a.password);
    return o;
}

// Turns Qt's asynchronous request into a blocking one by spinning a local event loop until the
// reply finishes or the timer fires. Other events of the calling thread are still handled
// meanwhile, so its slots and timers can run inside this call.
SimProcess::Reply run(QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
                      const QList<QPair<QByteArray, QByteArray>>& headers)
{
    for (const auto& h : headers)
        request.setRawHeader(h.first, h.second);
    // A manager for each call, so no cookies or open connections carry over from one request to
    // the next.
    QNetworkAccessManager nam;
    QNetworkReply* reply = verb == "GET" ? nam.get(request) : nam.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kRequestTimeoutMs, &loop, &QEventLoop::quit);  // a hung sim must not hang the test
    if (!reply->isFinished())
        loop.exec();
    SimProcess::Reply out;
    // After a time-out this is skipped and out keeps status 0 with an empty body. A reply without
    // an HTTP status also gives 0, and a body that is not a JSON object gives an empty json.
    if (reply->isFinished()) {
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.json = QJsonDocument::fromJson(out.body).object();
    }
    // Ends a request that timed out; a finished one is unaffected. The finished signal this may
    // emit still finds loop alive.
    reply->abort();
    delete reply;
    return out;
}

}  // namespace

SimProcess::SimProcess(SimOptions options)
    : m_options(std::move(options))
{
}

SimProcess::~SimProcess()
{
    // The process has to end before the members go: m_dir is declared after m_process, so the
    // folder with the config would be removed first.
    stop();
}

bool SimProcess::writeConfig(QString* path)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    QFile file(m_dir.filePath(QStringLiteral("kv-sim.json")));
    // Access is narrowed to the owner before the passwords are written, not after.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        m_error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
        return false;
    }
    // The seed travels as a string because a JSON number read as a double is exact only up to
    // 2^53: 9007199254740993 would come back as 9007199254740992.
    const QJsonObject config{{"staff", accountMap(m_options.staff)},
                             {"customers", accountMap(m_options.customers)},
                             {"devices", m_options.devices},
                             {"seed", QString::number(m_options.seed)}};
    file.write(QJsonDocument(config).toJson());
    *path = file.fileName();
    // file closes on return, which flushes it before start() launches the reader.
    return true;
}

bool SimProcess::start()
{
    // A second start() is a restart, with a new process and possibly new ports.
    stop();
    const QString binDir = qEnvironmentVariable("KV_BIN_DIR");
    if (binDir.isEmpty()) {
        m_error = QStringLiteral("KV_BIN_DIR is not set");
        return false;
    }
    QString config;
    if (!writeConfig(&config))
        return false;
    QStringList args{QStringLiteral("--config"), config};
    // Port 0 lets the system pick free ports, which is why they must be read back from the output
    // below.
    if (!m_options.fixedPorts)
        args << QStringLiteral("--port") << QStringLiteral("0");
    args += m_options.extraArgs;

    m_process.setProgram(binDir + QStringLiteral("/kv-sim"));
    m_process.setArguments(args);
    // Only stderr goes through to the test's own output; stdout stays readable here for the
    // listening line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies must not leave the sim holding its ports.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("cannot start %1: %2").arg(m_process.program(), m_process.errorString());
        return false;
    }
    // For example "kv-sim listening admin=40001 user=40002" sets m_adminPort to 40001 and
    // m_userPort to 40002. Lines that do not match are skipped.
    static const QRegularExpression line(QStringLiteral("^kv-sim listening admin=(\\d+) user=(\\d+)$"));
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        while (m_process.canReadLine()) {
            const QRegularExpressionMatch m = line.match(QString::fromUtf8(m_process.readLine()).trimmed());
            if (m.hasMatch()) {
                m_adminPort = quint16(m.captured(1).toUInt());
                m_userPort = quint16(m.captured(2).toUInt());
                return true;
            }
        }
        // At least 1 ms, as the deadline can pass between the loop's check and this call.
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // The message is made before stop(), which would change the state it is chosen by.
    m_error = m_process.state() == QProcess::Running
        ? QStringLiteral("kv-sim printed no listening line in time")
        : QStringLiteral("kv-sim ended with code %1 before listening").arg(m_process.exitCode());
    stop();
    return false;
}

// Asks with SIGTERM first and kills after 5 s, so it can block for about 10 s. The port members
// keep their last values.
void SimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool SimProcess::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString SimProcess::adminBase() const
{
    return QStringLiteral("http://127.0.0.1:%1/backend").arg(m_adminPort);
}

QString SimProcess::userBase() const
{
    return QStringLiteral("http://localhost:%1/backend").arg(m_userPort);
}

QString SimProcess::inspectUrl(const QString& path) const
{
    // path is filled in last, so a percent escape in it, such as "%20", is not taken for a place
    // marker by a later arg().
    return QStringLiteral("http://127.0.0.1:%1/__sim/%2").arg(m_adminPort).arg(path);
}

QJsonArray SimProcess::requests(const QString& route, qint64 since)
{
    QUrl url(inspectUrl(QStringLiteral("requests")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("since"), QString::number(since));
    if (!route.isEmpty())
        query.addQueryItem(QStringLiteral("path"), route);
    url.setQuery(query);
    // A failed request and an empty record look the same here: both give an empty array.
    return get(url.toString()).json.value("data").toArray();
}

QJsonArray SimProcess::inspect(const QString& path)
{
    return get(inspectUrl(path)).json.value("data").toArray();
}

QJsonObject SimProcess::freshStream(const QString& staffToken, const QString& sbid)
{
    // sbid goes in unescaped, so it must hold no character with a meaning in a form, such as "&"
    // or "+".
    const QByteArray ids = "sbid=" + sbid.toUtf8() + "&id=" + sbid.toUtf8();
    const QList<QPair<QByteArray, QByteArray>> auth{{"Authorization", "Bearer " + staffToken.toUtf8()},
                                                    {"token", staffToken.toUtf8()}};
    // The outcome of the stop is ignored; the reply to the start decides the result.
    post(adminBase() + "/websocket/stop", ids, "application/x-www-form-urlencoded", auth);
    const Reply r =
        post(adminBase() + "/websocket/start", ids + "&player=h264", "application/x-www-form-urlencoded", auth);
    return r.json.value("data").toObject();
}

QStringList SimProcess::staffDeviceIds(const QString& staffToken, int count)
{
    const Reply list = post(adminBase() + "/ops.device.list.json", "page=1&pagesize=" + QByteArray::number(count),
                            "application/x-www-form-urlencoded",
                            {{"Authorization", "Bearer " + staffToken.toUtf8()}, {"token", staffToken.toUtf8()}});
    const QJsonValue data = list.json.value("data");
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value("list").toArray();
    QStringList ids;
    for (const QJsonValue& row : rows)
        ids << QString::number(row.toObject().value("devId").toInteger());
    return ids;
}

bool SimProcess::reset()
{
    // A missing code reads as -1, so an empty reply does not pass for the success code 0.
    return post(inspectUrl(QStringLiteral("reset")), {}).json.value("code").toInt(-1) == 0;
}

bool SimProcess::addFault(const QJsonObject& rule)
{
    const Reply r = post(inspectUrl(QStringLiteral("fault")), QJsonDocument(rule).toJson(), "application/json");
    return r.status == 200 && r.json.value("code").toInt(-1) == 0;
}

QJsonObject SimProcess::deskWrite(const QString& customer, const QString& kind)
{
    const Reply r = post(inspectUrl(QStringLiteral("cs_write")),
                         "account=" + QUrl::toPercentEncoding(customer) + "&kind=" + QUrl::toPercentEncoding(kind));
    return r.json.value("data").toObject();
}

int SimProcess::release(const QString& route, int count, bool newestFirst)
{
    QJsonObject which{{"newest", newestFirst}};
    if (!route.isEmpty())
        which.insert("route", route);
    if (count >= 0)
        which.insert("count", count);
    const Reply r = post(inspectUrl(QStringLiteral("release")), QJsonDocument(which).toJson(), "application/json");
    return r.json.value("data").toObject().value("released").toInt(-1);
}

QStringList SimProcess::held()
{
    QStringList routes;
    for (const QJsonValue& route : inspect(QStringLiteral("held")))
        routes << route.toString();
    return routes;
}

QJsonObject SimProcess::shop(const QJsonObject& settings)
{
    // Empty settings only read the shop with a GET; otherwise the POST changes it and returns the
    // state.
    const Reply r = settings.isEmpty()
        ? get(inspectUrl(QStringLiteral("commerce")))
        : post(inspectUrl(QStringLiteral("commerce")), QJsonDocument(settings).toJson(), "application/json");
    return r.json.value("code").toInt(-1) == 0 ? r.json.value("data").toObject() : QJsonObject();
}

QString SimProcess::login(const QString& url, const QString& name, const QString& password)
{
    const Reply r =
        post(url, "account=" + QUrl::toPercentEncoding(name) + "&password=" + QUrl::toPercentEncoding(password));
    // Each missing level yields an empty value, so a refused login ends as an empty token.
    return r.json.value("data").toObject().value("token").toString();
}

QString SimProcess::staffToken(const QString& name, const QString& password)
{
    return login(adminBase() + QStringLiteral("/admin/login"), name, password);
}

QString SimProcess::customerToken(const QString& name, const QString& password)
{
    return login(userBase() + QStringLiteral("/client/login"), name, password);
}

SimProcess::Reply SimProcess::get(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    return run(QNetworkRequest(QUrl(url)), "GET", {}, headers);
}

SimProcess::Reply SimProcess::post(const QString& url, const QByteArray& body, const QByteArray& contentType,
                                   const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& verb)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return run(request, verb, body, headers);
}

QString SimProcess::secretDigest(const QString& secret)
{
    // The prefix and 64 lower-case hex digits, 71 characters in all.
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace kvtest
