// Device snapshots against kv-sim's gateway, end to end: the picture saved beside the program and
// shown in the file manager (from the device menu and from the table), the configuration asked for
// with the token when no gateway is known, two snapshots in one second, a short write, and every
// refusal with its toast and no file. The test program's own folder is the program folder.
#include "devices/snapshot_rules.h"
#include "recorded_request.h"
#include "signed_in_controller.h"
#include "thumb_sim.h"
#include "wall_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>

#include <csignal>
#include <sys/resource.h>

using namespace kvtest;

namespace {

// Nothing in this file creates the folder. init() removes it before each test, so a snapshot that
// saves has to make it again first.
QDir snapshotDir()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/截图"));
}

// Hidden entries count too, so a half-written temporary file whose name starts with a dot would
// show up as one file too many. A folder that does not exist gives an empty list, which the
// refusal rows compare with 0.
QStringList savedFiles()
{
    return snapshotDir().entryList(QDir::Files | QDir::Hidden);
}

// initTestCase() exports this path as KV_SYS_RECORD and reveals() reads the same file back, so
// both must get it from here.
QString sysRecordPath()
{
    return qEnvironmentVariable("KV_TEST_SCRATCH", QDir::tempPath()) + QStringLiteral("/sys-record.txt");
}

// A file that cannot be opened reads as empty bytes, just like an empty one. reveals() then has no
// lines, and a picture read this way fails its size check.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The visible item of that text under root, buttons or not.
QQuickItem* visibleText(QQuickItem* root, const QString& text)
{
    // A hidden item ends the search of its whole subtree. The walk goes depth first and tests an
    // item before its children, so the first hit in child order wins.
    if (!root || !root->isVisible())
        return nullptr;
    if (root->property("text").toString() == text)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = visibleText(child, text))
            return hit;
    return nullptr;
}

}  // namespace

class TestDeviceSnapshot : public QObject {
    Q_OBJECT

    ThumbSim thumbs;
    // Both sessions are declared after thumbs, so they are destroyed before the simulator they
    // talk to. They are signed in once and shared by the tests, which therefore have to leave the
    // wall as they found it.
    std::unique_ptr<WallView> wall;
    std::unique_ptr<AppController> customer;

    // The sign-in counts as done when the status line speaks of 台设备, within 15 s. Callers take a
    // null result as a failed sign-in.
    std::unique_ptr<AppController> signIn(const QString& user, const QString& password)
    {
        return signedInController(
            thumbs.sim, user, password,
            [](const AppController& app) { return app.statusText().contains(QStringLiteral("台设备")); }, 15000);
    }

    // A staff session whose two configuration requests (at login and with the device list) failed:
    // it knows no gateway.
    std::unique_ptr<AppController> staffWithoutGateway()
    {
        // The fault has to stand before the sign-in, because the first configuration request goes
        // out at login. Set any later, that request would succeed and the session would know its
        // gateway.
        if (!thumbs.sim.addFault({{"route", "admin/stream_config.json"}, {"status", 500}}))
            return nullptr;
        auto app = signIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        // Waits until both requests are recorded. One still on its way could reach the simulator
        // after the caller's reset and be counted with the snapshot's own request.
        if (!app || !QTest::qWaitFor([&] {
                return thumbs.sim.requests(QStringLiteral("admin/stream_config.json")).size() == 2;
            }))
            return nullptr;
        return app;
    }

    // The staff list's first device in that operations state, or of that holder as well.
    QString deviceIn(const QString& opsState, const QString& holder = {})
    {
        // Asks the simulator directly with the token of thumbs, so the expected device does not
        // depend on the controller under test. One page of 200 holds the whole fleet of 40.
        const QJsonObject reply =
            SimProcess::post(thumbs.sim.adminBase() + QStringLiteral("/ops.device.list.json"), "page=1&pagesize=200",
                             "application/x-www-form-urlencoded", {{"token", thumbs.token.toUtf8()}})
                .json;
        // The rows may come as a bare array or under "list". Any other shape gives no rows, and so
        // an empty id.
        const QJsonValue data = reply.value(QStringLiteral("data"));
        const QJsonArray list =
            data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("list")).toArray();
        for (const QJsonValue& v : list) {
            const QJsonObject row = v.toObject();
            if (row.value(QStringLiteral("OpsStateLabel")).toString() == opsState
                && (holder.isEmpty() || row.value(QStringLiteral("ToUser")).toString() == holder))
                return QString::number(row.value(QStringLiteral("devId")).toInteger());
        }
        return {};
    }

    QString healthyDevice() { return deviceIn(QStringLiteral("正常")); }

    // Snapshots the device and waits for the chain's toast; busy is off by then.
    QString snapshot(AppController* app, const QString& sbid)
    {
        QSignalSpy toasts(app, &AppController::toastChanged);
        // Cleared first, so that the text of an earlier snapshot cannot be taken for the answer to
        // this one.
        app->clearToast();
        app->snapshotDevice(sbid);
        // wait() sees only signals that arrive after it starts. A toast raised inside
        // snapshotDevice() itself makes it time out, so the text is looked at as well before the
        // toast is called missing.
        if (!toasts.wait(10000) && app->toast().isEmpty())
            return QStringLiteral("(no toast)");
        // The bracketed texts match no expected toast, so the caller's comparison fails and prints
        // what went wrong.
        return app->busy() ? QStringLiteral("(still busy)") : app->toast();
    }

    // One entry for each line of the record. init() deletes that file, so the count starts at zero
    // in every test and every data row.
    QStringList reveals() { return QString::fromUtf8(readAll(sysRecordPath())).split(u'\n', Qt::SkipEmptyParts); }

    // The saved picture's checks: one file of the device in 截图, full size, shown in the file manager.
    void expectSaved(AppController* app, const QString& sbid)
    {
        // A failed check returns from this helper only. The test is marked as failed, but the
        // calling function runs on.
        QCOMPARE(app->toast(), QStringLiteral("已保存到安装目录「截图」"));
        const QStringList files = savedFiles();
        QCOMPARE(files.size(), 1);
        // The name is the id, eight digits of date and six of time, joined by hyphens. The id is
        // plain digits here and needs no escaping in the pattern.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^%1-\\d{8}-\\d{6}\\.jpg$").arg(sbid)).match(files.first()).hasMatch(),
            qPrintable(files.first()));
        const QString path = snapshotDir().filePath(files.first());
        QCOMPARE(app->statusText(), path);
        // Bytes that do not decode give a null image of size 0 x 0, so this check also catches a
        // damaged or unreadable file.
        QCOMPARE(QImage::fromData(readAll(path)).size(), QSize(750, 1334));
        // value() gives an empty string when nothing was revealed, where last() on an empty list
        // would not be allowed.
        QCOMPARE(reveals().value(reveals().size() - 1), QStringLiteral("reveal ") + path);
        const QJsonArray signings = thumbs.sim.requests(QStringLiteral("screen/thumb.sign"));
        QVERIFY(!signings.isEmpty());
        const QJsonObject last = signings.last().toObject();
        QCOMPARE(recordedValue(last, QStringLiteral("sbid")), sbid);
        // The snapshot has to be signed at scale 100, while signedPath() of ThumbSim asks for 15.
        QCOMPARE(recordedValue(last, QStringLiteral("scale")), QStringLiteral("100"));
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        // Set before the first controller is made, so that reveals are recorded from the start of
        // the run.
        qputenv("KV_SYS_RECORD", sysRecordPath().toUtf8());
        QVERIFY2(thumbs.start(), qPrintable(thumbs.sim.errorString()));
        wall = std::make_unique<WallView>();
        QVERIFY(wall->signIn(thumbs.sim, QStringLiteral("ops"), QStringLiteral("staff-pw")));
        QVERIFY(wall->show());
        // The whole wall starts under the sanitizers beside the rest of the suite: give it time.
        QTRY_VERIFY_WITH_TIMEOUT(wall->app.thumbRev() > 0, 15000);
        // A second session on the same simulator, needed for the row in which a customer asks for
        // a device under maintenance.
        customer = signIn(QStringLiteral("alice"), QStringLiteral("cust-pw"));
        QVERIFY(customer);
    }

    void init()
    {
        // removeRecursively() also returns true when the folder is not there, so the first test
        // passes here too.
        QVERIFY(snapshotDir().removeRecursively());
        // The result is ignored, because the file is missing whenever nothing was revealed before.
        QFile::remove(sysRecordPath());
        // Drops the faults and the recorded requests, which the tests count from zero. The
        // sessions and the token stay usable, so nobody signs in again.
        QVERIFY(thumbs.sim.reset());
        QVERIFY(thumbs.setGateway({}));
    }

    void cleanupTestCase() { snapshotDir().removeRecursively(); }

    void fromDeviceMenu()
    {
        const QString id = healthyDevice();
        wall->app.clearToast();
        // The menu is driven through its QML functions instead of mouse clicks. Invoking the
        // signal "activated" emits it, as choosing the entry "snap" would, and the menu is then
        // closed explicitly so that it is not left open over the shared wall.
        QMetaObject::invokeMethod(wall->root(), "openCtxFor", Q_ARG(QVariant, id),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(wall->root())), Q_ARG(QVariant, 40),
                                  Q_ARG(QVariant, 40));
        QObject* menu = wall->item(QStringLiteral("deviceMenu"));
        QMetaObject::invokeMethod(menu, "activated", Q_ARG(QString, QStringLiteral("snap")));
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY_WITH_TIMEOUT(wall->app.toast() == QStringLiteral("已保存到安装目录「截图」"), 10000);
        expectSaved(&wall->app, id);
    }

    void fromTableLine()
    {
        wall->clickChip(QStringLiteral("明细"));
        QTRY_VERIFY_WITH_TIMEOUT(wall->item(QStringLiteral("deviceTable"))->isVisible(), 15000);
        QQuickItem* line = nullptr;
        // The lines may appear later than the table itself, so the topmost one is polled for. The
        // assignment inside the condition keeps the item found for the steps below.
        QTRY_VERIFY_WITH_TIMEOUT((line = topmost(wall->root(), QStringLiteral("tableLine"))), 15000);
        const QString id = line->property("deviceId").toString();
        QQuickItem* link = visibleText(line, QStringLiteral("截一张"));
        QVERIFY(link);
        wall->app.clearToast();
        // mouseClick() takes window coordinates, so the centre of the link is mapped from its own
        // coordinates to the scene.
        QTest::mouseClick(wall->view.get(), Qt::LeftButton, Qt::NoModifier,
                          link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(wall->app.toast() == QStringLiteral("已保存到安装目录「截图」"), 10000);
        expectSaved(&wall->app, id);
        // Back to the pictures, because the tests that follow use the same wall.
        wall->clickChip(QStringLiteral("画面"));
    }

    // Without a known gateway the snapshot asks for the configuration itself, with the session's token.
    void configurationFirst()
    {
        auto app = staffWithoutGateway();
        QVERIFY(app);
        // Lifts the fault, so the snapshot's own configuration request succeeds, and empties the
        // request list, so the count of 1 below holds that request alone.
        QVERIFY(thumbs.sim.reset());
        const QString id = healthyDevice();
        QCOMPARE(snapshot(app.get(), id), QStringLiteral("已保存到安装目录「截图」"));
        const QJsonArray config = thumbs.sim.requests(QStringLiteral("admin/stream_config.json"));
        QCOMPARE(config.size(), 1);
        // The token travels in the query of the configuration request and in a header of the
        // signing request. Comparing the two shows that both belong to one session.
        QCOMPARE(recordedValue(config.first().toObject(), QStringLiteral("token"), QStringLiteral("query")),
                 thumbs.sim.requests(QStringLiteral("screen/thumb.sign"))
                     .first()
                     .toObject()
                     .value(QStringLiteral("headers"))
                     .toObject()
                     .value(QStringLiteral("token"))
                     .toString());
        // Checked before the next snapshot, which may fall into another second and leave a second
        // file where expectSaved() accepts one.
        expectSaved(app.get(), id);
        // The gateway learnt here stays: the next snapshot asks for no configuration.
        QCOMPARE(snapshot(app.get(), id), QStringLiteral("已保存到安装目录「截图」"));
        QCOMPARE(thumbs.sim.requests(QStringLiteral("admin/stream_config.json")).size(), 1);
    }

    // Two snapshots of one device in one second: one file, the second picture. Between them the
    // device's screen changes, so the two pictures differ.
    void sameSecondReplaces()
    {
        AppController* app = &wall->app;
        const QString id = healthyDevice();
        // File names are exact to the second, so it is chance whether both snapshots share a name.
        // Each of the three attempts starts with an empty folder.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(snapshotDir().removeRecursively());
            QCOMPARE(snapshot(app, id), QStringLiteral("已保存到安装目录「截图」"));
            const QString first = app->statusText();
            const QByteArray before = readAll(first);
            SimProcess::post(thumbs.sim.adminBase() + QStringLiteral("/device.two_home.json"), "ids=" + id.toUtf8(),
                             "application/x-www-form-urlencoded", {{"token", thumbs.token.toUtf8()}});
            QCOMPARE(snapshot(app, id), QStringLiteral("已保存到安装目录「截图」"));
            if (app->statusText() != first)
                continue;  // the second landed in the next second: try again
            QCOMPARE(savedFiles(), QStringList{QFileInfo(first).fileName()});
            const QByteArray after = readAll(first);
            QVERIFY(after != before);
            QVERIFY(!QImage::fromData(after).isNull());
            return;
        }
        QFAIL("no two snapshots within one second");
    }

    // A write that runs out of room leaves no partial file and the earlier picture of that name whole.
    void shortWriteKeepsEarlierPicture()
    {
        AppController* app = &wall->app;
        const QString id = healthyDevice();
        // By default the signal sent for passing the file size limit ends the process. Ignored, it
        // lets the write fail with an error that the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Kept to restore the limit later. Only the soft limit is lowered below, since an
        // unprivileged process could not raise a lowered hard limit again.
        const rlimit unlimited = limit;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(snapshotDir().removeRecursively());
            QCOMPARE(snapshot(app, id), QStringLiteral("已保存到安装目录「截图」"));
            const QString first = app->statusText();
            const QByteArray before = readAll(first);
            limit.rlim_cur = 4096;  // far less than a full-size picture
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
            // The name is worked out before and after the snapshot. If both are equal, the
            // snapshot in between used that name too; if the second changed meanwhile, the name is
            // uncertain and the attempt is repeated.
            const QString second = snapshotFileName(id, QDateTime::currentDateTime());
            const QString toast = snapshot(app, id);
            const QString secondEnd = snapshotFileName(id, QDateTime::currentDateTime());
            // Restored before the toast is compared, because a failed comparison returns at once
            // and would leave the limit on for the tests that follow.
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
            QCOMPARE(toast, QStringLiteral("截图写入失败"));
            if (second != QFileInfo(first).fileName() || secondEnd != second)
                continue;  // not the same name: try again
            QCOMPARE(savedFiles(), QStringList{second});
            QCOMPARE(readAll(first), before);
            return;
        }
        QFAIL("no two snapshots within one second");
    }

    // The gateway column goes to setGateway() and the fault column, unless empty, to addFault().
    // The expected toast also decides in refusals() whether a file and a reveal are due.
    void refusals_data()
    {
        QTest::addColumn<bool>("asCustomer");
        QTest::addColumn<QString>("device");  // "healthy" or "maintenance"
        QTest::addColumn<QJsonObject>("gateway");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("toast");

        const QString noPicture = QStringLiteral("截图接口没有返回画面");
        QTest::newRow("placeholder, capitalised")
            << false << "healthy" << QJsonObject{{"placeholderMark", "Placeholder"}} << QJsonObject() << noPicture;
        QTest::newRow("placeholder, upper case")
            << false << "healthy" << QJsonObject{{"placeholderMark", "PLACEHOLDER"}} << QJsonObject() << noPicture;
        // The counter-example to the two rows above: a mark alone does not refuse the picture, its
        // wording does.
        QTest::newRow("other mark is a picture") << false << "healthy" << QJsonObject{{"placeholderMark", "fresh"}}
                                                 << QJsonObject() << QStringLiteral("已保存到安装目录「截图」");
        QTest::newRow("staff, device under maintenance")
            << false << "maintenance" << QJsonObject() << QJsonObject() << noPicture;
        QTest::newRow("404") << false << "healthy" << QJsonObject{{"stillFault", "missing"}} << QJsonObject()
                             << QStringLiteral("截图请求失败（404）");
        QTest::newRow("99 bytes") << false << "healthy" << QJsonObject{{"stillFault", "short"}} << QJsonObject()
                                  << noPicture;
        QTest::newRow("lossless") << false << "healthy" << QJsonObject{{"stillFault", "lossless"}} << QJsonObject()
                                  << noPicture;
        QTest::newRow("2 x 1000") << false << "healthy" << QJsonObject{{"stillFault", "thin"}} << QJsonObject()
                                  << noPicture;
        QTest::newRow("signing refused") << false << "healthy" << QJsonObject()
                                         << QJsonObject{{"route", "screen/thumb.sign"},
                                                        {"code", 500},
                                                        {"msg", "签名服务繁忙"}}
                                         << QStringLiteral("签名服务繁忙");
        // The reply has no body and so no message to pass on, which brings up the general text
        // instead of the server's words shown in the row above.
        QTest::newRow("signing refused without a message")
            << false << "healthy" << QJsonObject()
            << QJsonObject{{"route", "screen/thumb.sign"}, {"status", 502}, {"raw", ""}}
            << QStringLiteral("截图接口失败");
        // The same device state as in the staff row, but the customer is told about the
        // maintenance instead of a missing picture.
        QTest::newRow("customer, device under maintenance")
            << true << "maintenance" << QJsonObject() << QJsonObject() << QStringLiteral("设备维护中，暂不提供画面");
    }

    void refusals()
    {
        QFETCH(bool, asCustomer);
        QFETCH(QString, device);
        QFETCH(QJsonObject, gateway);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, toast);
        AppController* app = asCustomer ? customer.get() : &wall->app;
        // A customer's row needs a device that alice holds; for staff any device under maintenance
        // will do.
        const QString id = device == QLatin1String("healthy")
            ? healthyDevice()
            : deviceIn(QStringLiteral("维修中"), asCustomer ? QStringLiteral("alice") : QString());
        QVERIFY2(!id.isEmpty(), "the fleet has no such device");
        QVERIFY(thumbs.setGateway(gateway));
        if (!fault.isEmpty())
            QVERIFY(thumbs.sim.addFault(fault));
        QCOMPARE(snapshot(app, id), toast);
        const bool saved = toast == QStringLiteral("已保存到安装目录「截图」");
        QCOMPARE(savedFiles().size(), saved ? 1 : 0);
        QCOMPARE(reveals().size(), saved ? 1 : 0);
        // After a refusal the status line still shows the text of the snapshot in progress, since
        // no saved path has replaced it.
        if (!saved)
            QCOMPARE(app->statusText(), QStringLiteral("正在截图 · #%1").arg(id));
    }

    // No gateway known and its configuration failing: nothing is signed.
    void failedConfiguration()
    {
        auto app = staffWithoutGateway();
        QVERIFY(app);
        // Unlike in configurationFirst(), the simulator is not reset after the sign-in, so the
        // fault still stands and the snapshot's own configuration request fails as well.
        QCOMPARE(snapshot(app.get(), healthyDevice()), QStringLiteral("截图网关未配置"));
        QVERIFY(!app->busy());
        QVERIFY(thumbs.sim.requests(QStringLiteral("screen/thumb.sign")).isEmpty());
        QVERIFY(savedFiles().isEmpty());
    }

    void noDeviceOrSession()
    {
        QCOMPARE(snapshot(&wall->app, QStringLiteral("  ")), QStringLiteral("无设备"));
        AppController signedOut;
        signedOut.snapshotDevice(QStringLiteral("1000001"));
        // Read right after the call without waiting: this refusal comes at once, and in the status
        // line instead of a toast.
        QCOMPARE(signedOut.statusText(), QStringLiteral("未登录"));
        QVERIFY(thumbs.sim.requests().isEmpty());
    }
};

QTEST_MAIN(TestDeviceSnapshot)
#include "tst_device_snapshot.moc"
