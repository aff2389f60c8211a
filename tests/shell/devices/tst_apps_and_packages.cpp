// Device apps, package shelves and installs against kv-sim, driven through the controller: app lists
// with signed icons and the prompts, running and uninstalling, shelves and the review list, uploads
// through the chooser with their rules and profile, deletes, installs by key and by md5, and replies
// that a newer request has replaced.
#include "app/AppController.h"
#include "file_dialog_answer.h"
#include "signed_in_controller.h"
#include "sim_process.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kvtest::SimProcess;

namespace {

// Looks up one parameter of a recorded request, where kind names an array of [name, value] pairs.
// With "form" holding [["id","d1"]], the key id gives d1. The first match wins, and a missing
// parameter gives an empty string, the same as one sent empty.
QString field(const QJsonObject& request, const char* kind, const QString& key)
{
    for (const QJsonValue& pair : request.value(QLatin1String(kind)).toArray())
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    return {};
}

// Keeps the order of the rows, so comparing the result with a list checks order and count as well
// as content.
QStringList bundlesOf(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows)
        out << row.toMap().value(QStringLiteral("bundle")).toString();
    return out;
}

// The package counterpart of bundlesOf: object keys in row order.
QStringList keysOf(const QVariantList& rows)
{
    QStringList out;
    for (const QVariant& row : rows)
        out << row.toMap().value(QStringLiteral("key")).toString();
    return out;
}

// Tells the device kind from the last digit: an id ending in 17 is roothide, one ending in 18 is
// not. It has to agree with the way kv-sim assigns kinds, because the batch and install cases
// choose their devices with it.
bool roothide(const QString& id)
{
    return id.endsWith(u'1') || id.endsWith(u'4') || id.endsWith(u'7');
}

}  // namespace

// Signs an AppController in to a local kv-sim process and checks both ends: what the controller
// shows (rows, toast, busy state, signals) and what the simulator recorded or changed. One
// simulator serves the whole class and is reset before each case, while each case builds its own
// controller. Cases about overtaken replies delay a single route with addFault, then wait on
// answeredPaths until the late reply has really arrived before checking that nothing moved.
// Package files are written to a temporary directory and handed over through an armed file dialog.
class TestAppsAndPackages : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}},
                    .devices = 120}};
    // Holds the package files the upload cases create; it is deleted together with the test
    // object.
    QTemporaryDir files;

    // Waits until the status text mentions devices, so callers can index the device model right
    // away. Callers check the pointer before using it.
    std::unique_ptr<AppController> signedIn(const QString& user = QStringLiteral("alice"),
                                            const QString& pass = QStringLiteral("cust-pw"))
    {
        return kvtest::signedInController(
            sim, user, pass,
            [](const AppController& app) { return app.statusText().contains(QStringLiteral("台设备")); }, 15000);
    }

    // Returns matching ids in model order. The parameter is a plain function pointer, so a lambda
    // passed here cannot capture anything.
    QStringList deviceIds(AppController& app, bool (*pick)(const QString&))
    {
        QStringList ids;
        for (int i = 0; i < app.deviceModel()->count(); ++i)
            if (pick(app.deviceModel()->idAt(i)))
                ids << app.deviceModel()->idAt(i);
        return ids;
    }

    // The bundles kv-sim lists for a device, as a customer sees them.
    QStringList simBundles(AppController& app, const QString& id)
    {
        // This goes through the controller itself, so it replaces the app list that appRows()
        // showed before.
        app.refreshDeviceApps(id);
        QTest::qWaitFor([&] { return !app.busy(); }, 10000);
        return bundlesOf(app.appRows());
    }

    bool waitIdle(AppController& app)
    {
        return QTest::qWaitFor([&] { return !app.busy(); }, 10000);
    }

    // The paths of the controller's replies as they finish (a reply is gone soon after).
    static std::shared_ptr<QStringList> answeredPaths(AppController& app)
    {
        // The list is shared between the caller and the lambda, so it stays valid for whichever of
        // them lives longer.
        auto paths = std::make_shared<QStringList>();
        // Connect before sending the requests of interest: replies that finished earlier are not
        // counted. The path is copied inside the slot because the reply cannot be used later.
        QObject::connect(app.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished, &app,
                         [paths](QNetworkReply* reply) { *paths << reply->url().path(); });
        return paths;
    }

    // Matches the end of the path, so the base path in front does not matter, and client/pkgs does
    // not count client/pkgs_upload.
    static qsizetype answered(const QStringList& paths, const QString& route)
    {
        return std::count_if(paths.cbegin(), paths.cend(), [&](const QString& path) { return path.endsWith(route); });
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(files.isValid());
    }
    // Qt Test calls this before each test function and each data row. The exact request counts in
    // the cases depend on it.
    void init() { sim.reset(); }

    void appListWithSignedIconsAndThePrompts()
    {
        auto app = signedIn();
        QVERIFY(app);
        const QString id = app->deviceModel()->idAt(0);
        QSignalSpy picks(app.get(), &AppController::appPickRequested);
        // With nothing selected the prompt answers with a toast asking for a selection and must
        // not open the picker.
        app->promptRunAppSelected();
        QCOMPARE(app->toast(), QStringLiteral("请先勾选设备"));
        QCOMPARE(picks.size(), 0);

        app->toggleSelect(id);
        app->promptUninstallAppSelected();
        QCOMPARE(picks.size(), 1);
        // The signal carries the action and the device whose apps are to be listed.
        QCOMPARE(picks.first(), (QList<QVariant>{QStringLiteral("uninstall"), id}));

        // Without a device the remembered one is loaded.
        QSignalSpy rows(app.get(), &AppController::appRowsChanged);
        app->refreshDeviceApps(QString());
        QVERIFY(rows.wait());
        QCOMPARE(field(sim.requests(QStringLiteral("client/get_apps")).last().toObject(), "form", QStringLiteral("id")),
                 id);
        QCOMPARE(bundlesOf(app->appRows()),
                 (QStringList{"com.apple.Preferences", "com.apple.mobilesafari", "com.tencent.xin",
                              "com.ss.iphone.ugc.Aweme"}));
        // Icon URLs are added to the rows after the list itself has arrived, by a separate signing
        // request, hence the polling.
        QTRY_VERIFY(app->appRows().first().toMap().contains(QStringLiteral("iconUrl")));
        const QString icon = app->appRows().first().toMap().value(QStringLiteral("iconUrl")).toString();
        QVERIFY(icon.startsWith(sim.adminBase() + QStringLiteral("/app-icon?")));
        const SimProcess::Reply picture = SimProcess::get(icon);
        QCOMPARE(picture.status, 200);
        QVERIFY(picture.body.startsWith("\x89PNG"));
        // One extra character at the end of the signed URL must turn 200 into 403; otherwise the
        // signature would not be checked at all.
        QCOMPARE(SimProcess::get(icon + QStringLiteral("x")).status, 403);
        const QJsonObject sign = sim.requests(QStringLiteral("client/app_icon.sign")).last().toObject();
        // All bundles are signed in a single request, joined by commas in row order.
        QCOMPARE(field(sign, "form", QStringLiteral("bundles")), bundlesOf(app->appRows()).join(u','));
    }

    void runAndUninstallOnEveryTarget()
    {
        auto app = signedIn();
        QVERIFY(app);
        const QString a = app->deviceModel()->idAt(0), b = app->deviceModel()->idAt(1);
        app->toggleSelect(a);
        app->toggleSelect(b);
        app->uninstallAppSelected(QStringLiteral("com.tencent.xin"));
        app->uninstallAppSelected(QStringLiteral("com.apple.Preferences"));  // protected: kv-sim keeps it
        // Two calls on two selected devices make two requests, not four: each request covers the
        // whole selection.
        QTRY_COMPARE(sim.requests(QStringLiteral("client/uninstall_app")).size(), 2);
        // The lists are fetched again for each device, which shows the effect in kv-sim and not
        // just that a request was sent.
        for (const QString& id : {a, b}) {
            const QStringList bundles = simBundles(*app, id);
            QVERIFY(!bundles.contains(QStringLiteral("com.tencent.xin")));
            QVERIFY(bundles.contains(QStringLiteral("com.apple.Preferences")));
        }
        app->runAppSelected(QStringLiteral("com.ss.iphone.ugc.Aweme"));
        QTRY_COMPARE(sim.requests(QStringLiteral("client/run_app")).size(), 1);
        QCOMPARE(field(sim.requests(QStringLiteral("client/run_app")).first().toObject(), "form",
                       QStringLiteral("bundleid")),
                 QStringLiteral("com.ss.iphone.ugc.Aweme"));
    }

    void theAppListAskedForLastStays()
    {
        auto app = signedIn();
        QVERIFY(app);
        const QString first = app->deviceModel()->idAt(0), second = app->deviceModel()->idAt(1);
        app->toggleSelect(second);
        // Removing the app from the second device only makes the two lists distinguishable: the
        // first still contains com.tencent.xin.
        app->uninstallAppSelected(QStringLiteral("com.tencent.xin"));
        QTRY_COMPARE(sim.requests(QStringLiteral("client/uninstall_app")).size(), 1);
        // The delay applies once, so it holds the first device's request and lets the second one
        // overtake it.
        QVERIFY(sim.addFault({{"route", "client/get_apps"}, {"delayMs", 800}, {"times", 1}}));
        const auto finished = answeredPaths(*app);
        app->refreshDeviceApps(first);
        app->refreshDeviceApps(second);
        // The held first list arrives last and must change nothing.
        QTRY_COMPARE(answered(*finished, QStringLiteral("client/get_apps")), 2);
        QVERIFY(!app->busy());
        QVERIFY(!bundlesOf(app->appRows()).contains(QStringLiteral("com.tencent.xin")));
    }

    void shelvesAndTheReviewList()
    {
        auto app = signedIn();
        QVERIFY(app);
        QSignalSpy rows(app.get(), &AppController::pkgRowsChanged);
        app->refreshPkgShelf(QString());
        // An empty shelf name means public, and the property changes at once, before any rows
        // arrive.
        QCOMPARE(app->pkgShelf(), QStringLiteral("public"));
        QVERIFY(rows.wait());
        QCOMPARE(keysOf(app->pkgRows()),
                 (QStringList{"pkgs/public/wechat-clone.ipa", "pkgs/public/keyboard-tweak.deb", "legacy-entry"}));
        QCOMPARE(app->pkgRows().at(1).toMap().value(QStringLiteral("profile")).toString(),
                 QStringLiteral("roothide_deb"));

        // A shelf asked for behind a slow review list wins, and so does a review list behind a shelf.
        const auto finished = answeredPaths(*app);
        QVERIFY(sim.addFault({{"route", "client/pkg_audit"}, {"delayMs", 800}, {"times", 1}}));
        app->refreshPkgAudit();
        app->refreshPkgShelf(QStringLiteral("mine"));
        // Waits for the held review list, the older request, to arrive. The rows must still be
        // those of the mine shelf.
        QTRY_COMPARE(answered(*finished, QStringLiteral("client/pkg_audit")), 1);
        QCOMPARE(keysOf(app->pkgRows()), QStringList{"pkgs/mine/tool.ipa"});
        QVERIFY(sim.addFault({{"route", "client/pkgs"}, {"delayMs", 800}, {"times", 1}}));
        app->refreshPkgShelf(QStringLiteral("public"));
        app->refreshPkgAudit();
        // The count is 2 because the reply for the mine shelf was already recorded; the second is
        // the delayed public one.
        QTRY_COMPARE(answered(*finished, QStringLiteral("client/pkgs")), 2);
        QCOMPARE(app->pkgRows().size(), 2);
        QCOMPARE(app->pkgRows().first().toMap().value(QStringLiteral("status")).toInt(), 1);
    }

    void repliesOfAnEndedSessionChangeNothing()
    {
        auto app = signedIn();
        QVERIFY(app);
        QVERIFY(sim.addFault({{"route", "client/get_apps"}, {"delayMs", 600}, {"times", 1}}));
        QVERIFY(sim.addFault({{"route", "client/pkgs"}, {"delayMs", 600}, {"times", 1}}));
        const auto finished = answeredPaths(*app);
        app->refreshDeviceApps(app->deviceModel()->idAt(0));
        app->refreshPkgShelf(QStringLiteral("public"));
        // Signing out only after the request has reached kv-sim makes sure that replies are really
        // outstanding at that moment.
        QTRY_COMPARE(sim.requests(QStringLiteral("client/pkgs")).size(), 1);
        app->logout();
        // The manager also reports aborted requests as finished, so this wait ends whether the
        // sign-out cancels them or lets them run on.
        QTRY_VERIFY(answered(*finished, QStringLiteral("client/get_apps")) == 1
                    && answered(*finished, QStringLiteral("client/pkgs")) == 1);
        QVERIFY(app->appRows().isEmpty());
        QVERIFY(app->pkgRows().isEmpty());
    }

    void staffReviewListEndsTheShelfsBusyState()
    {
        auto app = signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(app);
        // Staff shelves are read from pkgs/list.json, not from the customers' client/pkgs, so the
        // delay goes on that route.
        QVERIFY(sim.addFault({{"route", "pkgs/list.json"}, {"delayMs", 600}, {"times", 1}}));
        const auto finished = answeredPaths(*app);
        app->refreshPkgShelf(QStringLiteral("public"));
        app->refreshPkgAudit();  // staff have no review list: the rows empty at once
        // The overtaken shelf reply must neither fill the emptied rows nor leave the controller
        // busy.
        QTRY_COMPARE(answered(*finished, QStringLiteral("pkgs/list.json")), 1);
        QVERIFY(app->pkgRows().isEmpty());
        QVERIFY(!app->busy());
    }

    void jailbreakKindOfTheBatch()
    {
        auto app = signedIn();
        QVERIFY(app);
        const QStringList hidden = deviceIds(*app, roothide);
        const QStringList rootful = deviceIds(*app, [](const QString& id) { return !roothide(id); });
        // The case needs two devices of one kind and one of the other; without them the mixed
        // batch could not be built.
        QVERIFY(hidden.size() >= 2 && !rootful.isEmpty());
        app->deviceModel()->selectIds({hidden.at(0), hidden.at(1)}, false);
        QSignalSpy jb(app.get(), &AppController::pkgJbChanged);
        app->refreshPkgJb();
        QVERIFY(jb.wait());
        // A batch of one kind yields its type, here 1 for roothide, with a hint that only
        // compatible packages are listed. A mixed batch yields -1 and sets pkgJbMixed.
        QCOMPARE(app->pkgJbType(), 1);
        QCOMPARE(app->pkgJbHint(), QStringLiteral("这批是隐根，只列出相容的包。"));
        app->deviceModel()->selectIds({hidden.at(0), rootful.at(0)}, false);
        app->refreshPkgJb();
        QVERIFY(jb.wait());
        QVERIFY(app->pkgJbMixed());
        QCOMPARE(app->pkgJbType(), -1);
    }

    void uploadThroughTheChooserThenDelete()
    {
        auto app = signedIn();
        QVERIFY(app);
        const QStringList hidden = deviceIds(*app, roothide);
        app->deviceModel()->selectIds({hidden.first()}, false);
        QSignalSpy jb(app.get(), &AppController::pkgJbChanged);
        app->refreshPkgJb();
        // The batch's kind must be known before the upload, since the install profile expected
        // below is derived from it.
        QVERIFY(jb.wait());
        // The space and the upper-case extension are deliberate: the name must reach the server
        // unchanged while the type is still recognised as ipa.
        QFile file(files.filePath(QStringLiteral("Tweak Pro.IPA")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'p'));
        file.close();
        kvtest::FileDialogAnswer dialog;
        // The answer has to be armed first, because the chooser opens and closes inside
        // uploadPkgFile; its caption can be checked as soon as the call returns.
        dialog.arm(file.fileName());
        app->uploadPkgFile(QStringLiteral("mine"), QString());
        QCOMPARE(dialog.caption, QStringLiteral("选择安装包"));
        QCOMPARE(dialog.filters, QStringList{QStringLiteral("安装包 (*.deb *.ipa *.plug)")});
        QTRY_COMPARE(app->toast(), QStringLiteral("已上传"));
        const QJsonObject upload = sim.requests(QStringLiteral("client/pkgs_upload")).first().toObject();
        QStringList queryKeys;
        for (const QJsonValue& pair : upload.value(QStringLiteral("query")).toArray())
            queryKeys << pair.toArray().at(0).toString();
        QCOMPARE(queryKeys, (QStringList{"token", "shelf", "installProfile"}));
        // No profile was passed in, so it is put together from the batch and the file: a roothide
        // device and an .IPA file give roothide_ipa.
        QCOMPARE(field(upload, "query", QStringLiteral("installProfile")), QStringLiteral("roothide_ipa"));
        const QJsonObject headers = upload.value(QStringLiteral("headers")).toObject();
        QVERIFY(headers.value(QStringLiteral("authorization")).toString().startsWith(QLatin1String("Bearer ")));
        // The token travels twice, as a header and in the query, and both must be the same.
        QCOMPARE(headers.value(QStringLiteral("token")).toString(), field(upload, "query", QStringLiteral("token")));
        const QJsonArray parts = upload.value(QStringLiteral("parts")).toArray();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts.first().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("file"));
        QCOMPARE(parts.first().toObject().value(QStringLiteral("fileName")).toString(),
                 QStringLiteral("Tweak Pro.IPA"));
        QCOMPARE(parts.first().toObject().value(QStringLiteral("size")).toInteger(), 4096);

        // The shelf reloads with it; deleting takes it off.
        const QString key = QStringLiteral("pkgs/mine/alice/Tweak Pro.IPA");
        QTRY_VERIFY(keysOf(app->pkgRows()).contains(key));
        QCOMPARE(app->pkgShelf(), QStringLiteral("mine"));
        // Blanks around the key are trimmed: the recorded form below holds the bare key.
        app->deletePkgKey(QStringLiteral("  ") + key + QStringLiteral(" "));
        QTRY_COMPARE(app->toast(), QStringLiteral("已从货架删除"));
        QCOMPARE(field(sim.requests(QStringLiteral("client/pkgs_delete")).first().toObject(), "form",
                       QStringLiteral("objectKey")),
                 key);
        QTRY_VERIFY(!keysOf(app->pkgRows()).contains(key) && !app->busy());
    }

    // Customers delete from their own shelf only (see uploadThroughTheChooserThenDelete), staff from
    // the tenant's as well; nobody from the platform's base shelf.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shelf");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("toast");
        // Two refusals: a personal account may delete only from its own shelf, and base packages
        // cannot be deleted here by anyone.
        const QString notYours = QStringLiteral("个人账号只能删除我的里的包");
        const QString base = QStringLiteral("平台基础包不能在此删除");
        QTest::newRow("customer, public") << "alice"
                                          << "public"
                                          << "pkgs/public/wechat-clone.ipa" << notYours;
        QTest::newRow("customer, public by id") << "alice"
                                                << "public"
                                                << "pkgs/public/keyboard-tweak.deb" << notYours;
        // The base rule comes before the customer rule, so alice gets the message about base
        // packages here.
        QTest::newRow("customer, base") << "alice"
                                        << "base"
                                        << "pkgs/base/core-helper.plug" << base;
        // A key that is not on the shelf is reported as missing, although the shelf is one a
        // customer may not delete from.
        QTest::newRow("customer, unknown") << "alice"
                                           << "public"
                                           << "pkgs/public/nothing.ipa" << QStringLiteral("货架上没有这个包");
        // Gone from this kv-sim for good (a reset keeps the shelves): the stale row, which nothing after uses.
        QTest::newRow("staff, public") << "ops"
                                       << "public"
                                       << "legacy-entry" << QStringLiteral("已从货架删除");
        QTest::newRow("staff, base") << "ops"
                                     << "base"
                                     << "pkgs/base/core-helper.plug" << base;
    }
    void deleteRules()
    {
        QFETCH(QString, user);
        QFETCH(QString, shelf);
        QFETCH(QString, key);
        QFETCH(QString, toast);
        auto app = user == QLatin1String("ops") ? signedIn(user, QStringLiteral("staff-pw")) : signedIn();
        QVERIFY(app);
        QSignalSpy rows(app.get(), &AppController::pkgRowsChanged);
        app->refreshPkgShelf(shelf);
        QVERIFY(rows.wait());
        // Clears any toast left from before, so that the comparison can only be met by the answer
        // to the delete.
        app->clearToast();
        app->deletePkgKey(key);
        QTRY_COMPARE(app->toast(), toast);
        QTRY_VERIFY(!app->busy());
        // Loads the shelf again so the check reflects what kv-sim holds, not rows the controller
        // changed locally.
        app->refreshPkgShelf(shelf);
        QTRY_VERIFY(!app->busy());
        // A refused delete must leave the key in place. It may be absent only when it was deleted
        // or was never there.
        QCOMPARE(keysOf(app->pkgRows()).contains(key),
                 toast != QStringLiteral("已从货架删除") && toast != QStringLiteral("货架上没有这个包"));
    }

    void uploadRules_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("shelf");
        QTest::addColumn<QString>("toast");
        // Customers may upload to their own shelf only; staff may use public and mine, but not
        // base.
        QTest::newRow("customer, public") << "alice"
                                          << "public" << QStringLiteral("个人文件请上传到我的");
        QTest::newRow("customer, base") << "alice"
                                        << "base" << QStringLiteral("个人文件请上传到我的");
        QTest::newRow("staff, base") << "ops"
                                     << "base" << QStringLiteral("平台基础包请到平台台上传");
        QTest::newRow("staff, public") << "ops"
                                       << "public" << QStringLiteral("已上传");
        QTest::newRow("staff, mine") << "ops"
                                     << "mine" << QStringLiteral("已上传");
    }
    void uploadRules()
    {
        QFETCH(QString, user);
        QFETCH(QString, shelf);
        QFETCH(QString, toast);
        auto app = user == QLatin1String("ops") ? signedIn(user, QStringLiteral("staff-pw")) : signedIn();
        QVERIFY(app);
        QFile file(files.filePath(QStringLiteral("rule.deb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("deb");
        file.close();
        kvtest::FileDialogAnswer dialog;
        // Refusals are decided before a file is asked for, so the dialog is armed only in the rows
        // that end in an upload.
        const bool asks = toast == QStringLiteral("已上传");
        if (asks)
            dialog.arm(file.fileName());
        app->uploadPkgFile(shelf, QStringLiteral("rootful_deb"));
        QTRY_COMPARE(app->toast(), toast);
        // Staff uploads use their own route. A refused row must send nothing, and the customer
        // route stays unused in all rows.
        QCOMPARE(sim.requests(QStringLiteral("pkgs/upload.json")).size(), asks ? 1 : 0);
        QCOMPARE(sim.requests(QStringLiteral("client/pkgs_upload")).size(), 0);
    }

    void packageSizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sparse");
        QTest::addColumn<QString>("toast");
        // The limit is inclusive: 80 * 1024 * 1024 = 83886080 bytes pass and 83886081 do not.
        QTest::newRow("80 MiB exactly") << qint64(83886080) << false << QStringLiteral("已上传");
        QTest::newRow("one byte more") << qint64(83886081) << true << QStringLiteral("文件空或超过 80MB");
        QTest::newRow("empty") << qint64(0) << false << QStringLiteral("文件空或超过 80MB");
        // A file this large cannot be read into memory, so the row passes only if the size is
        // checked before the content is loaded.
        QTest::newRow("sparse 64 GiB") << (qint64(64) << 30) << true << QStringLiteral("文件空或超过 80MB");
    }
    void packageSizes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sparse);
        QFETCH(QString, toast);
        auto app = signedIn();
        QVERIFY(app);
        QFile file(files.filePath(QStringLiteral("size.deb")));
        // The rows share one file name; truncating keeps a former length from leaking into the
        // next size.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // resize() sets the length without writing the bytes, so the big rows need hardly any disk
        // space where the file system supports sparse files.
        if (sparse)
            QVERIFY(file.resize(size));
        else
            QCOMPARE(file.write(QByteArray(size, 'd')), size);
        file.close();
        kvtest::FileDialogAnswer dialog;
        dialog.arm(file.fileName());
        app->uploadPkgFile(QStringLiteral("mine"), QStringLiteral("rootful_deb"));
        // 80 MiB go through kv-sim's multipart parser: slow on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(app->toast(), toast, 90000);
        // A file of a refused size must not cause any upload request.
        QCOMPARE(sim.requests(QStringLiteral("client/pkgs_upload")).size(), toast == QStringLiteral("已上传") ? 1 : 0);
        file.remove();
    }

    void code1200OnTheUploadEntersForcedUpdate()
    {
        auto app = signedIn();
        QVERIFY(app);
        // The fault makes kv-sim answer the upload with code 1200. The user must see the server's
        // own message, the busy state must end and forced update must be on.
        QVERIFY(
            sim.addFault({{"route", "client/pkgs_upload"}, {"code", 1200}, {"msg", "客户端版本过低"}, {"times", 1}}));
        QFile file(files.filePath(QStringLiteral("old.deb")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        file.close();
        kvtest::FileDialogAnswer dialog;
        dialog.arm(file.fileName());
        app->uploadPkgFile(QStringLiteral("mine"), QString());
        QTRY_COMPARE(app->toast(), QStringLiteral("客户端版本过低"));
        QVERIFY(!app->busy());
        QVERIFY(app->forceUpdate());
    }

    void installByKeyOnEveryRoothideTarget()
    {
        auto app = signedIn();
        QVERIFY(app);
        // Only roothide devices are taken, because the shelf lists this package with the profile
        // roothide_deb.
        const QStringList hidden = deviceIds(*app, roothide).mid(0, 2);
        QCOMPARE(hidden.size(), 2);
        app->deviceModel()->selectIds(hidden, false);
        app->installPkgKey(QStringLiteral("pkgs/public/keyboard-tweak.deb"), false);
        // One request carries both devices; the loop below then checks each of them for the
        // installed bundle.
        QTRY_COMPARE(sim.requests(QStringLiteral("client/install_plugin")).size(), 1);
        for (const QString& id : hidden)
            QVERIFY(simBundles(*app, id).contains(QStringLiteral("pkg.keyboard-tweak")));
    }

    void installAuditMd5_data()
    {
        QTest::addColumn<QString>("md5");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("toast");
        // A blank md5 counts as empty, and it is reported before the missing selection, since this
        // row selects no device either.
        QTest::newRow("empty md5 before the selection") << " " << 0 << QStringLiteral("缺少 md5");
        QTest::newRow("no targets") << "abc" << 0 << QStringLiteral("先勾选设备");
        // 101 is the smallest selection over the limit of 100.
        QTest::newRow("more than 100") << "abc" << 101 << QStringLiteral("一次最多群控 100 台");
        // The word reviewed is only a marker, which the test replaces with the md5 of a real row
        // from the review list.
        QTest::newRow("reviewed package") << "reviewed" << 2 << QStringLiteral("安装已受理（2 台）");
        QTest::newRow("one target") << "reviewed" << 1 << QStringLiteral("安装已受理（1 台）");
    }
    void installAuditMd5()
    {
        QFETCH(QString, md5);
        QFETCH(int, selected);
        QFETCH(QString, toast);
        // Only staff see more than 100 devices here; a reviewed package is the customer's own.
        auto app = selected > 100 ? signedIn(QStringLiteral("ops"), QStringLiteral("staff-pw")) : signedIn();
        QVERIFY(app);
        // Guards the loop below, which indexes the first devices of the model.
        QVERIFY(app->deviceModel()->count() >= selected);
        QStringList ids;
        for (int i = 0; i < selected; ++i)
            ids << app->deviceModel()->idAt(i);
        app->deviceModel()->selectIds(ids, false);
        if (md5 == QLatin1String("reviewed")) {
            // The spy exists before the refresh, so the signal cannot be missed.
            QSignalSpy rows(app.get(), &AppController::pkgRowsChanged);
            app->refreshPkgAudit();
            QVERIFY(rows.wait());
            md5 = app->pkgRows().first().toMap().value(QStringLiteral("md5")).toString();
        }
        app->installAuditMd5(md5);
        QTRY_COMPARE(app->toast(), toast);
        const QJsonArray sent = sim.requests(QStringLiteral("client/pkg_audit_install"));
        // The three refusals are made by the controller alone, without a request to the server.
        QCOMPARE(sent.size(), toast.startsWith(QStringLiteral("安装已受理")) ? 1 : 0);
        if (!sent.isEmpty()) {
            const QJsonObject form = sent.first().toObject();
            QCOMPARE(field(form, "form", QStringLiteral("ids")), ids.join(u','));
            QCOMPARE(field(form, "form", QStringLiteral("sbids")), ids.join(u','));
            // The single-device field is filled only for one target. Two devices a and b send
            // "a,b" as ids and sbids with sbid empty; one device a sends "a" in all three.
            QCOMPARE(field(form, "form", QStringLiteral("sbid")), selected == 1 ? ids.first() : QString());
            for (const QString& id : ids)
                QVERIFY(simBundles(*app, id).contains(QStringLiteral("pkg.reviewed-tool")));
        }
    }

    void promptsForThePackagePicker()
    {
        auto app = signedIn();
        QVERIFY(app);
        QSignalSpy picks(app.get(), &AppController::pkgPickRequested);
        app->promptInstallSelected();
        QCOMPARE(app->toast(), QStringLiteral("先勾选设备"));
        QCOMPARE(picks.size(), 0);
        // Unlike the install prompt, this one opens the picker without a selection, and it
        // switches the shelf to mine.
        app->promptMyAppsSelected();
        QCOMPARE(picks.size(), 1);
        QCOMPARE(app->pkgShelf(), QStringLiteral("mine"));
        app->toggleSelect(app->deviceModel()->idAt(0));
        app->promptInstallSelected();
        QCOMPARE(picks.size(), 2);
        // With a device selected the install prompt opens the picker too, and moves the shelf from
        // mine back to public.
        QCOMPARE(app->pkgShelf(), QStringLiteral("public"));
    }
};

// A GUI application is needed here because the upload cases open a file dialog inside the test
// process.
QTEST_MAIN(TestAppsAndPackages)
#include "tst_apps_and_packages.moc"
