// The controller's side of the thumbnail gateway against kv-sim: the stream configuration, signed
// tile URLs and their cache, renewal before expiry, the maintenance hold and the still fallback.
#include "app/AppController.h"
#include "core/data_paths.h"
#include "thumb_sim.h"

#include <QFile>
#include <QSignalSpy>

using kvtest::SimProcess;
using kvtest::ThumbSim;

namespace {

// Finds a key in a recorded request's list of [key, value] pairs, such as the one under "form" or
// "query". The first match wins. A missing part, a missing key and an empty value all give an
// empty string, so callers cannot tell these apart.
QString field(const QJsonObject& request, const QString& part, const QString& key)
{
    for (const QJsonValue& pair : request.value(part).toArray())
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    return {};
}

}  // namespace

class TestThumbSigning : public QObject {
    Q_OBJECT

    ThumbSim thumbs;

    // Gives each caller a fresh controller, signed in as the given user, or null if that takes
    // longer than 10 s. Callers have to check the result before using it. The API base is set
    // before login so that the login goes to the simulator.
    std::unique_ptr<AppController> signIn(const QString& user, const QString& password)
    {
        auto app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(thumbs.sim.adminBase());
        app->setUsername(user);
        app->login(password);
        // Being logged in is not enough: the device list arrives separately, and the cases call
        // idAt() as soon as they have the controller.
        if (!QTest::qWaitFor([&] { return app->loggedIn() && app->deviceModel()->rowCount() > 0; }, 10000))
            return nullptr;
        return app;
    }

    std::unique_ptr<AppController> staff() { return signIn(QStringLiteral("ops"), QStringLiteral("staff-pw")); }
    std::unique_ptr<AppController> customer() { return signIn(QStringLiteral("alice"), QStringLiteral("cust-pw")); }

    // A staff session whose signatures last 22 s, with one tile signed (its device in id).
    std::unique_ptr<AppController> staffWithShortSignedTile(QString* id)
    {
        if (!thumbs.setGateway({{"ttlSeconds", 22}}))
            return nullptr;
        auto app = staff();
        if (!app)
            return nullptr;
        *id = app->deviceModel()->idAt(1);
        app->thumbUrl(*id);
        if (!QTest::qWaitFor([&] { return !app->thumbUrl(*id).isEmpty(); }, 5000))
            return nullptr;
        return app;
    }

    // Counts signing requests for one device, so that tiles of other devices on the same route do
    // not disturb the exact counts the cases expect.
    int signings(const QString& route, const QString& sbid)
    {
        int n = 0;
        for (const QJsonValue& r : thumbs.sim.requests(route))
            n += field(r.toObject(), QStringLiteral("form"), QStringLiteral("sbid")) == sbid;
        return n;
    }

private slots:
    void initTestCase() { QVERIFY2(thumbs.start(), qPrintable(thumbs.sim.errorString())); }
    void init()
    {
        // The cases compare total request counts, so each one starts from a removed settings file,
        // a reset simulator and default gateway options. The last matters after the case that
        // shortens the signature lifetime.
        QFile::remove(settingsFilePath());
        QVERIFY(thumbs.sim.reset());
        QVERIFY(thumbs.setGateway({}));
    }

    void configurationThenSignedStreams()
    {
        auto app = staff();
        QVERIFY(app);
        const QString id = app->deviceModel()->idAt(0);
        QTRY_VERIFY(app->thumbRev() > 0);  // the configuration is in
        // Asked at login, and once more when the device list comes first; never with the session.
        const QJsonArray config = thumbs.sim.requests(QStringLiteral("admin/stream_config.json"));
        // Without this the loop below would pass on an empty list and prove nothing.
        QVERIFY(!config.isEmpty());
        for (const QJsonValue& request : config) {
            const QJsonObject headers = request.toObject().value(QStringLiteral("headers")).toObject();
            QVERIFY(!headers.contains(QStringLiteral("authorization")) && !headers.contains(QStringLiteral("token")));
            QVERIFY(headers.contains(QStringLiteral("x-kv-version")));
            QVERIFY(field(request.toObject(), QStringLiteral("query"), QStringLiteral("token")).isEmpty());
        }

        // Two tiles of one device in one pass: one signing.
        app->thumbUrl(id);
        app->thumbStillUrl(id);
        // The first calls only start the signing, so the URL is polled until it is there. The
        // polling itself asks for the URL many times, and the count of 1 below shows that those
        // calls add no signings while one is under way.
        QTRY_VERIFY(!app->thumbUrl(id).isEmpty());
        QCOMPARE(signings(QStringLiteral("screen/thumb.sign"), id), 1);
        const QJsonObject sign = thumbs.sim.requests(QStringLiteral("screen/thumb.sign")).at(0).toObject();
        QCOMPARE(field(sign, QStringLiteral("form"), QStringLiteral("scale")), QStringLiteral("15"));

        // The revision is read right before the two URLs, with no waiting in between, because both
        // must end with this same number.
        const QString rev = QStringLiteral("&_=%1").arg(app->thumbRev());
        const QString stream = app->thumbUrl(id);
        const QString still = app->thumbStillUrl(id);
        QVERIFY2(stream.startsWith(thumbs.gatewayBase + QStringLiteral("/stream/") + id + u'?'), qPrintable(stream));
        QVERIFY2(still.startsWith(thumbs.gatewayBase + QStringLiteral("/phone-snapshot/") + id + u'?'),
                 qPrintable(still));
        QVERIFY(stream.endsWith(rev) && still.endsWith(rev));
        // Spaces around the id are ignored: the padded id gives the very same URL. An empty id
        // gives an empty URL.
        QCOMPARE(app->thumbUrl(QStringLiteral("  ") + id + u' '), stream);
        QVERIFY(app->thumbUrl(QString()).isEmpty());
    }

    void signatureRenewedBeforeExpiry()
    {
        QString id;
        auto app = staffWithShortSignedTile(&id);
        QVERIFY(app);
        const QString first = app->thumbUrl(id);
        // Renewed 20 s before expiry, yet no sooner than 5 s after the signing.
        QTRY_VERIFY_WITH_TIMEOUT(app->thumbUrl(id) != first && !app->thumbUrl(id).isEmpty(), 15000);
        QCOMPARE(signings(QStringLiteral("screen/thumb.sign"), id), 2);
    }

    // A renewal scheduled in one session never signs in the next one, with its token.
    void renewalEndsWithItsSession()
    {
        QString id;
        auto app = staffWithShortSignedTile(&id);
        QVERIFY(app);
        app->logout();
        app->setUsername(QStringLiteral("alice"));
        app->login(QStringLiteral("cust-pw"));
        QTRY_VERIFY(app->loggedIn());
        // The renewal was due 5 s after the signing.
        QTest::qWait(7000);
        QCOMPARE(signings(QStringLiteral("screen/thumb.sign"), id), 1);
        QCOMPARE(signings(QStringLiteral("client/thumb.sign"), id), 0);
    }

    void maintenanceHold_data()
    {
        QTest::addColumn<bool>("asCustomer");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("held");
        // The rows change one condition at a time: a hold needs both a customer session and the
        // maintenance message. The second row drops the message, the third the customer.
        QTest::newRow("customer, maintenance") << true << QStringLiteral("设备维护中") << true;
        QTest::newRow("customer, other failure") << true << QStringLiteral("服务繁忙") << false;
        QTest::newRow("staff, maintenance") << false << QStringLiteral("设备维护中") << false;
    }

    void maintenanceHold()
    {
        QFETCH(bool, asCustomer);
        QFETCH(QString, msg);
        QFETCH(bool, held);
        auto app = asCustomer ? customer() : staff();
        QVERIFY(app);
        // Customers and staff sign over different routes, so the fault and the count must both use
        // the one that belongs to this session.
        const QString route = asCustomer ? QStringLiteral("client/thumb.sign") : QStringLiteral("screen/thumb.sign");
        // Waits for the configuration first, so that its arrival is not mistaken for the change
        // that the failed signing reports.
        QTRY_VERIFY(app->thumbRev() > 0);
        QVERIFY(thumbs.sim.addFault({{"route", route}, {"code", 500}, {"msg", msg}, {"times", 1}}));
        const QString id = app->deviceModel()->idAt(0);
        // The spy exists before the call that starts the signing, so the signal cannot be missed.
        QSignalSpy changed(app.get(), &AppController::thumbConfigChanged);
        QVERIFY(app->thumbUrl(id).isEmpty());
        QVERIFY(changed.wait(5000));
        QCOMPARE(app->privacyHeld(id), held);
        QCOMPARE(app->privacyHeld(u' ' + id + u' '), held);
        // A failure pauses this key for 15 s, held or not.
        QVERIFY(app->thumbUrl(id).isEmpty());
        // Still one signing, although the URL was asked for again: the pause swallowed the second
        // request.
        QCOMPARE(signings(route, id), 1);
        if (!held)
            return;
        // Held devices are signed again every 8 s; a success lifts the hold.
        QTRY_VERIFY_WITH_TIMEOUT(!app->privacyHeld(id), 12000);
        // The failed signing and the one that succeeded. The fault was set for one time, so the
        // retry gets through, and it comes at about 8 s, before the 15 s pause would have ended.
        QCOMPARE(signings(route, id), 2);
        QTRY_VERIFY(!app->thumbUrl(id).isEmpty());
    }

    // A configuration without a gateway: tiles show signed stills, refreshed every 2.5 s.
    void stillsWithoutGateway()
    {
        // Added before signing in, because the configuration is already requested at login.
        QVERIFY(thumbs.sim.addFault({{"route", "admin/stream_config.json"}, {"code", 500}, {"msg", "no gateway"}}));
        auto app = staff();
        QVERIFY(app);
        // The revision rises even when the configuration request fails, so it serves here too as
        // the sign that the answer is in.
        QTRY_VERIFY(app->thumbRev() > 0);
        const QString id = app->deviceModel()->idAt(2);
        app->thumbUrl(id);
        QTRY_VERIFY(!app->thumbUrl(id).isEmpty());
        const QString url = app->thumbUrl(id);
        // Without a gateway there is no live stream to offer, so both calls return the same still,
        // signed once over the snapshot route.
        QCOMPARE(app->thumbStillUrl(id), url);
        QVERIFY2(url.contains(QStringLiteral("/phone-snapshot/") + id + QStringLiteral("?w=400&")), qPrintable(url));
        QCOMPARE(signings(QStringLiteral("screen/snapshot.sign"), id), 1);
        QCOMPARE(signings(QStringLiteral("screen/thumb.sign"), id), 0);
        const int rev = app->thumbRev();
        // Two refreshes take about 5 s, which leaves 3 s of slack.
        QTRY_VERIFY_WITH_TIMEOUT(app->thumbRev() >= rev + 2, 8000);
        QVERIFY(app->thumbUrl(id).endsWith(QStringLiteral("&_=%1").arg(app->thumbRev())));
    }
};

QTEST_GUILESS_MAIN(TestThumbSigning)
#include "tst_thumb_signing.moc"
