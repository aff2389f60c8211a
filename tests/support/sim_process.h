#pragma once
// SimProcess: a kv-sim process for a test. Starts $KV_BIN_DIR/kv-sim, waits for its listening line,
// talks to its inspection routes and ends it in the destructor.
//
//   kvtest::SimProcess sim({.staff = {{"ops", "pw1"}}, .customers = {{"alice", "pw2"}}});
//   QVERIFY2(sim.start(), qPrintable(sim.errorString()));
//   ... requests to sim.adminBase() + "/admin/login" ...
//   QJsonArray got = sim.requests("admin/login");
//
// Accounts reach the process in a private config file, never on its command line. Tests that run the
// real shell binary use fixedPorts (60001/60002, the shell's built-in bases) and must take the CTest
// resource lock kvsim_fixed_ports.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvtest {

struct SimAccount {
    QString name;
    QString password;
};

struct SimOptions {
    QList<SimAccount> staff{};
    QList<SimAccount> customers{};
    int devices = 24;
    quint64 seed = 1;
    bool fixedPorts = false;  // the default ports 60001 and 60002 instead of free ones
    QStringList extraArgs{};  // more kv-sim options, e.g. {"--fault", "admin/login,status=500"}
};

class SimProcess {
public:
    explicit SimProcess(SimOptions options = {});
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the process and waits (up to 15 s) for its listening line; false with errorString().
    bool start();
    void stop();  // ends the process; also done by the destructor
    bool isRunning() const;
    qint64 processId() const { return m_process.processId(); }
    QString errorString() const { return m_error; }

    quint16 adminPort() const { return m_adminPort; }
    quint16 userPort() const { return m_userPort; }
    QString adminBase() const;  // "http://127.0.0.1:<admin>/backend"
    QString userBase() const;  // "http://localhost:<user>/backend"
    static QString fixedAdminBase() { return QStringLiteral("http://127.0.0.1:60001/backend"); }
    static QString fixedUserBase() { return QStringLiteral("http://localhost:60002/backend"); }

    // Recorded requests, oldest first, optionally of one route ("admin/login") or path, and only
    // those after sequence number since. Each: seq, backend, port, remote, method, path, route,
    // query and form (arrays of [key, value]; passwords as "sha256:<hex>"), headers (lower-case
    // names), bodySize. Empty on failure.
    QJsonArray requests(const QString& route = {}, qint64 since = 0);
    bool reset();  // forgets recorded requests and faults
    // The "data" array of one of kv-sim's inspection lists, path with its query ("touches?sbid=..",
    // "media?sbid=.."); empty on failure.
    QJsonArray inspect(const QString& path);
    // Adds a fault rule: route, backend, status, code, msg, delayMs, times (see kv-sim --help).
    bool addFault(const QJsonObject& rule);
    // Answers the replies that hold rules ({"hold": 1}) kept back, of one route or all (the
    // gateway's held stills under "phone-snapshot"), oldest first or newest first, at most count of
    // them (-1: all); how many.
    int release(const QString& route = {}, int count = -1, bool newestFirst = false);
    // The routes of the replies held back now, oldest first.
    QStringList held();
    // The shop's stock, settings, orders and cards, after applying settings when given (stock,
    // settleOnStub, productsShape, pay, grantCards; see kv-sim's commerce routes). Empty on failure.
    QJsonObject shop(const QJsonObject& settings = {});
    // Makes the support desk write one message of kind "text", "image" or "file" to a customer's
    // conversation now; the stored message, empty on failure.
    QJsonObject deskWrite(const QString& customer, const QString& kind);

    // Logs in through admin/login on the admin port (staff) or client/login on the user port
    // (customer); the session token, or empty when the login failed.
    QString staffToken(const QString& name, const QString& password);
    QString customerToken(const QString& name, const QString& password);
    // A fresh h264 stream of device sbid on the admin port: stops the device's stream, then starts one
    // with the staff token. The reply's data ("ws", "token"); empty on failure.
    QJsonObject freshStream(const QString& staffToken, const QString& sbid);
    // The ids of the first count devices of the fleet as staff list them; fewer on failure.
    QStringList staffDeviceIds(const QString& staffToken, int count);

    // A blocking request for tests that only need the reply; returns the HTTP status (0 on transport
    // failure) and the parsed JSON body.
    struct Reply {
        int status = 0;
        QJsonObject json;
        QByteArray body;
    };
    static Reply get(const QString& url, const QList<QPair<QByteArray, QByteArray>>& headers = {});
    // verb: another verb with a body, such as "PUT".
    static Reply post(const QString& url, const QByteArray& body,
                      const QByteArray& contentType = "application/x-www-form-urlencoded",
                      const QList<QPair<QByteArray, QByteArray>>& headers = {}, const QByteArray& verb = "POST");

    // The digest under which recorded requests keep a password.
    static QString secretDigest(const QString& secret);

private:
    QString inspectUrl(const QString& path) const;
    static QString login(const QString& url, const QString& name, const QString& password);
    bool writeConfig(QString* path);

    SimOptions m_options;
    QProcess m_process;
    QTemporaryDir m_dir;
    QString m_error;
    quint16 m_adminPort = 0;
    quint16 m_userPort = 0;
};

}  // namespace kvtest
