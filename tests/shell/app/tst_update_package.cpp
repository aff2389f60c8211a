// The update download from kv-sim's update host: the digest check (cases, missing, zeros, wrong),
// progress with and without a length, the failures and their texts, one download at a time, and the
// digest of a forced update from a 1200 reply taken from the manifest's entry for the same package.
#include "app/AppController.h"
#include "core/data_paths.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

namespace {

// The tests use this toast as the mark of an accepted package, so the text has to match the
// controller's exactly.
const QString kAccepted = QStringLiteral("下载完成，即将退出并安装…");

// Built anew on each call, so it follows whatever folder pendingUpdateDir() names at that moment.
QString packagePath()
{
    return QDir(pendingUpdateDir()).filePath(QStringLiteral("kv-pc-update.zip"));
}

}  // namespace

// Each test publishes a manifest entry, builds a controller, waits for the offer, starts the
// download and waits until the controller is no longer busy. The outcome is then read from the
// error text, the toast and the package file on disk. The simulator's digest and package address
// are read once at the start, and init() resets the simulator and removes the package file before
// every row.
class TestUpdatePackage : public QObject {
    Q_OBJECT

    SimProcess sim{{.devices = 1}};
    QString m_digest;
    QString m_packageUrl;

    // Returns the "data" object of the answer, which describes the simulator's update state. Empty
    // settings are a way to read that state. A failed post gives an empty object.
    QJsonObject update(const QJsonObject& settings)
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.userPort());
        return SimProcess::post(url, QJsonDocument(settings).toJson(), "application/json")
            .json.value("data")
            .toObject();
    }

    // The manifest offers version 0.2.0 with this url and digest (set before a controller starts).
    void offer(const QString& url, const QString& digest, bool length = true)
    {
        // The entry has no min_version, so it leads to an offer and not to a forced update.
        const QJsonObject entry{{"channel", "pc-win"}, {"track", "website"}, {"oem", "official"},
                                {"version", "0.2.0"},  {"url", url},         {"sha256", digest}};
        update({{"entries", QJsonArray{entry}}, {"length", length}});
    }

    static bool offered(AppController& app)
    {
        return QTest::qWaitFor([&] { return app.updateAvailable(); }, 10000);
    }

    static bool settled(AppController& app)
    {
        // Returns true at once when nothing is running. A caller that wants proof of a started
        // download has to check updateBusy() first, as digests() does.
        return QTest::qWaitFor([&] { return !app.updateBusy(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        const QJsonObject state = update({});
        m_digest = state.value("sha256").toString();
        m_packageUrl = state.value("packageUrl").toString();
        // A SHA-256 digest is 32 bytes, written as 64 hexadecimal digits. An empty answer from the
        // simulator would stop the run here.
        QCOMPARE(m_digest.size(), 64);
    }

    void init()
    {
        QVERIFY(sim.reset());
        qputenv("KV_PC_MANIFEST_URL",
                QStringLiteral("http://127.0.0.1:%1/client-update/version.json").arg(sim.userPort()).toLocal8Bit());
        // A package left by an earlier row would make the later checks for the file's existence
        // meaningless.
        QFile::remove(packagePath());
    }

    void digests_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("kept");
        QTest::newRow("lower case") << "{sha256}"
                                    << "" << true;
        // UPPER is a marker and not a digest. The test replaces it with the real digest in
        // capitals with blanks around it, which has to be accepted.
        QTest::newRow("upper case, blanks") << "UPPER"
                                            << "" << true;
        QTest::newRow("none") << ""
                              << "无法校验下载包" << false;
        QTest::newRow("64 zeros") << QString(64, u'0') << "无法校验下载包" << false;
        // A digest of the right form that does not match has its own text, distinct from the one
        // for a package that cannot be checked.
        QTest::newRow("wrong") << QString(64, u'a') << "校验失败（sha256 不匹配）" << false;
    }

    void digests()
    {
        QFETCH(QString, digest);
        QFETCH(QString, error);
        QFETCH(bool, kept);
        if (digest == QLatin1String("UPPER"))
            digest = QStringLiteral("  ") + m_digest.toUpper() + QStringLiteral(" ");
        offer(QStringLiteral("{package}"), digest);
        AppController app;
        QVERIFY(offered(app));
        app.startForcedUpdate();
        // The controller is busy before the call returns, so the wait below cannot succeed merely
        // because the download has not begun.
        QVERIFY(app.updateBusy());
        QVERIFY(settled(app));
        QCOMPARE(app.updateError(), error);
        // A refused package must not stay in the folder, and an accepted one must.
        QCOMPARE(QFile::exists(packagePath()), kept);
        QCOMPARE(app.toast() == kAccepted, kept);
        if (kept)
            QCOMPARE(app.updateProgress(), 1.0);
    }

    // Without a length the progress is unknown (-1) until the package is accepted (1.0).
    void progress_data()
    {
        QTest::addColumn<bool>("length");
        QTest::newRow("with a length") << true;
        QTest::newRow("without") << false;
    }

    void progress()
    {
        QFETCH(bool, length);
        offer(QStringLiteral("{package}"), QStringLiteral("{sha256}"), length);
        AppController app;
        QVERIFY(offered(app));
        QList<double> seen;
        // The progress is sampled whenever updateBusyChanged fires. The checks below rely on that
        // signal coming with progress reports too, not only at the start and the end.
        connect(&app, &AppController::updateBusyChanged, this, [&] { seen << app.updateProgress(); });
        app.startForcedUpdate();
        QVERIFY(settled(app));
        QCOMPARE(app.updateError(), QString());
        QCOMPARE(seen.first(), 0.0);
        QCOMPARE(seen.last(), 1.0);
        // Without a length only the last report, once the size is known, gives 1.0.
        const QList<double> during = seen.mid(1, seen.size() - 2);
        // The slice leaves out the opening 0.0 and the final 1.0. Samples of 0.0, -1.0, 1.0, 1.0
        // leave -1.0 and 1.0. An empty slice would let the loop below pass without checking a
        // value.
        QVERIFY(!during.isEmpty());
        // The exact comparison is sound because -1.0 is a marker and not a computed value.
        QCOMPARE(during.contains(-1.0), !length);
        for (double p : during)
            QVERIFY2(p == -1.0 || (p >= 0.0 && p <= 1.0), qPrintable(QString::number(p)));
    }

    void secondPressWhileBusy()
    {
        offer(QStringLiteral("{package}"), QStringLiteral("{sha256}"));
        AppController app;
        QVERIFY(offered(app));
        app.startForcedUpdate();
        app.startForcedUpdate();
        QVERIFY(settled(app));
        // The second press neither starts another download nor disturbs the first, which still
        // ends with the accepted toast.
        QCOMPARE(sim.requests(QStringLiteral("/client-update/kv-pc-update.zip")).size(), 1);
        QCOMPARE(app.toast(), kAccepted);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("unwritable");
        QTest::addColumn<QString>("error");
        QTest::newRow("no url") << "" << false << "没有可用的下载地址";
        // The address is the package's with a suffix added, so the transfer is expected to fail.
        // The expected text is only a beginning, because the reason follows the colon.
        QTest::newRow("transfer failure") << "{package}.missing" << false << "下载失败：";
        QTest::newRow("pending folder unwritable") << "{package}" << true << "无法写入临时包";
    }

    void failures()
    {
        QFETCH(QString, url);
        QFETCH(bool, unwritable);
        QFETCH(QString, error);
        const QByteArray localAppData = qgetenv("LOCALAPPDATA");
        // An ordinary file is put where a folder is expected. No folder can be created beneath a
        // file, so this blocks writing without changing permissions.
        const QString blocker = QDir(qEnvironmentVariable("KV_TEST_SCRATCH")).filePath(QStringLiteral("a-file"));
        offer(url, QStringLiteral("{sha256}"));
        AppController app;
        QVERIFY(offered(app));
        if (unwritable) {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The variable is switched only after the offer has arrived, so the fetch of the
            // manifest still runs under the normal folder.
            qputenv("LOCALAPPDATA", blocker.toLocal8Bit());
        }
        app.startForcedUpdate();
        const bool done = settled(app);
        // The old value is restored before the first check on the outcome. A failing QVERIFY
        // returns from the function and would otherwise leave the blocked folder to the later
        // tests. It also makes packagePath() below refer to the normal folder again.
        qputenv("LOCALAPPDATA", localAppData);
        QVERIFY(done);
        QVERIFY2(app.updateError().startsWith(error), qPrintable(app.updateError()));
        QVERIFY(app.toast() != kAccepted);
        QVERIFY(!QFile::exists(packagePath()));
    }

    // A forced update from a 1200 reply has no digest: the manifest's entry for the same package
    // gives it; an entry naming another package gives none, and the package is refused.
    void forcedUpdateTakesTheManifestDigest_data()
    {
        QTest::addColumn<QString>("manifestUrl");
        QTest::addColumn<QString>("error");
        QTest::newRow("same package") << "{package}"
                                      << "";
        QTest::newRow("another package") << "{package}?other"
                                         << "无法校验下载包";
    }

    void forcedUpdateTakesTheManifestDigest()
    {
        QFETCH(QString, manifestUrl);
        QFETCH(QString, error);
        // Version 0.1.7 is not newer than the running one, so this entry offers nothing by itself.
        // It serves only as the source of the digest.
        const QJsonObject entry{{"channel", "pc-win"}, {"track", "website"}, {"oem", "official"},
                                {"version", "0.1.7"},  {"url", manifestUrl}, {"sha256", "{sha256}"}};
        update({{"entries", QJsonArray{entry}}});
        AppController app;
        // Nothing waits for the manifest fetch before the reply is handed over and the download
        // started. The digest lookup therefore cannot count on a manifest that is already there.
        app.handleForceUpdateReply(
            {{"code", 1200}, {"data", QJsonObject{{"min_version", "0.2.0"}, {"url", m_packageUrl}}}});
        QVERIFY(app.forceUpdate());
        app.startForcedUpdate();
        QVERIFY(settled(app));
        QCOMPARE(app.updateError(), error);
        // Only the digest comes from the manifest. The minimum version and the address stay those
        // of the reply, although the entry carries a version and a url of its own.
        QCOMPARE(app.updateMinVersion(), QStringLiteral("0.2.0"));
        QCOMPARE(app.updateUrl(), m_packageUrl);
    }
};

QTEST_GUILESS_MAIN(TestUpdatePackage)
#include "tst_update_package.moc"
