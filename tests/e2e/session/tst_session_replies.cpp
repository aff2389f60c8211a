// A reply acts only for the session and the request that sent it. kv-sim holds one reply of a
// signed-in session; the user logs out and signs in as another account on the same controller; the
// reply, released then, shows nowhere. Of two requests of a kind where the newest wins, the older
// reply released last changes nothing. The viewers are a stand-in program that only sleeps, so that
// the arguments a viewer would get can be read without starting one.
#include "app/AppController.h"
#include "file_dialog_answer.h"
#include "recorded_request.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using kvtest::recordedValue;
using kvtest::SimProcess;

namespace {

constexpr int kWaitMs = 30000;  // under the sanitizers, beside the rest of the suite

struct Account {
    QString name;
    QString password;
};
// Named by a mobile number, so that its profile carries one.
const Account kAlice{QStringLiteral("13900000001"), QStringLiteral("alice-pw")};
const Account kBob{QStringLiteral("bob"), QStringLiteral("bob-pw")};
const Account kCarol{QStringLiteral("carol"), QStringLiteral("carol-pw")};
const Account kOps{QStringLiteral("ops"), QStringLiteral("ops-pw")};

Account accountNamed(const QString& name)
{
    for (const Account& a : {kAlice, kBob, kCarol, kOps})
        if (a.name == name)
            return a;
    return {};
}

int runningReplies(AppController& app)
{
    int running = 0;
    for (const QNetworkReply* reply : app.findChildren<QNetworkReply*>())
        running += reply->isRunning();
    return running;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString snapshotFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/截图");
}

QString downloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// Everything of the controller a user or a viewer could see, and what it left on disk.
struct View {
    QVariantMap values;
    QList<DeviceRow> rows;
};

QString describe(const QVariant& value)
{
    const QJsonDocument doc = QJsonDocument::fromVariant(value);
    return doc.isNull() ? value.toString() : QString::fromUtf8(doc.toJson(QJsonDocument::Compact)).left(300);
}

// What differs between two views, one line each.
QString difference(const View& before, const View& after)
{
    QStringList lines;
    for (auto it = before.values.cbegin(); it != before.values.cend(); ++it)
        if (after.values.value(it.key()) != it.value())
            lines << QStringLiteral("%1: %2 -> %3")
                         .arg(it.key(), describe(it.value()), describe(after.values.value(it.key())));
    if (before.rows.size() != after.rows.size())
        lines << QStringLiteral("device rows: %1 -> %2").arg(before.rows.size()).arg(after.rows.size());
    else
        for (qsizetype i = 0; i < before.rows.size(); ++i)
            if (!(before.rows[i] == after.rows[i]))
                lines << QStringLiteral("device row %1 (%2) changed").arg(i).arg(before.rows[i].deviceId);
    return lines.join(QLatin1Char('\n'));
}

// The arguments of the viewers the controller started, newest last.
QList<QStringList> viewerArguments(AppController& app)
{
    QList<QStringList> args;
    for (const QProcess* process : app.findChildren<QProcess*>())
        args << process->arguments();
    return args;
}

QString argumentAfter(const QStringList& args, const QString& option)
{
    const qsizetype at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

}  // namespace

class TestSessionReplies : public QObject {
    Q_OBJECT

    SimProcess sim{
        {.staff = {{kOps.name, kOps.password}},
         .customers = {{kAlice.name, kAlice.password}, {kBob.name, kBob.password}, {kCarol.name, kCarol.password}},
         .devices = 60,
         .seed = 29}};
    QTemporaryDir files;
    std::unique_ptr<AppController> app;

    QString file(const QString& name) const { return files.filePath(name); }
    QString sysRecordPath() const { return file(QStringLiteral("sys-record.txt")); }

    // Signs in and waits until the session's first loads are in; held replies of an earlier session
    // keep running.
    bool signIn(const Account& account, int held = 0)
    {
        app->setUsername(account.name);
        app->login(account.password);
        return QTest::qWaitFor([&] { return app->loggedIn() && !app->busy(); }, kWaitMs) && settle(held);
    }

    // Waits until the controller has no request running but the held ones.
    bool settle(int held = 0)
    {
        return QTest::qWaitFor([&] { return runningReplies(*app) == held; }, kWaitMs);
    }

    bool gateway(const QJsonObject& settings)
    {
        return SimProcess::post(QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(sim.adminPort()),
                                QJsonDocument(settings).toJson(), "application/json")
                   .status
            == 200;
    }

    void hold(const QString& route, int times = 1)
    {
        QVERIFY(sim.addFault({{"route", route}, {"hold", 1}, {"times", times}}));
    }

    // A new unused redeem card of the first account.
    void grantCard()
    {
        QVERIFY(
            !sim.shop({{"grantCards", QJsonObject{{"account", kAlice.name}, {"pid", "101"}, {"count", 1}}}}).isEmpty());
    }

    // A form post of the first account straight to kv-sim; its reply.
    QJsonObject postAsFirst(const QString& route, const QByteArray& form)
    {
        const QByteArray token = sim.customerToken(kAlice.name, kAlice.password).toUtf8();
        return SimProcess::post(sim.adminBase() + QLatin1Char('/') + route, form, "application/x-www-form-urlencoded",
                                {{"Authorization", "Bearer " + token}, {"token", token}})
            .json;
    }

    qint64 lastSeq()
    {
        const QJsonArray all = sim.requests();
        return all.isEmpty() ? 0 : all.last().toObject().value(QStringLiteral("seq")).toInteger();
    }

    // The signed-in account's devices that are its own (not lent to it, not lent out), in list order.
    QStringList ownDevices() const
    {
        QStringList ids;
        DeviceListModel* model = app->deviceModel();
        for (int row = 0; row < model->rowCount(); ++row)
            if (!model->isSharedAt(row) && model->rowAt(row).authPeer.isEmpty())
                ids << model->idAt(row);
        return ids;
    }
    QString ownDevice(int n = 0) const { return ownDevices().value(n); }

    void select(const QStringList& ids)
    {
        app->clearSelection();
        for (const QString& id : ids)
            app->toggleSelect(id);
    }

    View view() const
    {
        View v;
        QFile record(sysRecordPath());
        const QString sys = record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
        v.values = QVariantMap{
            {"loggedIn", app->loggedIn()},
            {"role", app->role()},
            {"statusText", app->statusText()},
            {"busy", app->busy()},
            {"currentPage", app->currentPage()},
            {"syncOn", app->syncOn()},
            {"groupInfo", app->groupInfo()},
            {"openCastCount", app->openCastCount()},
            {"csBusy", app->csBusy()},
            {"csOpen", app->csOpen()},
            {"csLink", app->csLink()},
            {"csMessages", app->csMessages()},
            {"deviceGroups", app->deviceGroups()},
            {"opsGroups", app->opsGroups()},
            {"pkgRows", app->pkgRows()},
            {"pkgShelf", app->pkgShelf()},
            {"pkgJbType", app->pkgJbType()},
            {"appRows", app->appRows()},
            {"catalog", app->catalog()},
            {"commerceHint", app->commerceHint()},
            {"commerceKind", app->commerceKind()},
            {"quoteAmount", app->quoteAmount()},
            {"quoteUnit", app->quoteUnit()},
            {"payQrOpen", app->payQrOpen()},
            {"payOrderId", app->payOrderId()},
            {"redeemCards", app->redeemCards()},
            {"nickname", app->nickname()},
            {"mobile", app->mobile()},
            {"avatarSource", app->avatarSource()},
            {"canBuyDevice", app->canBuyDevice()},
            {"thumbRev", app->thumbRev()},
            {"snapshots", filesIn(snapshotFolder())},
            {"downloads", filesIn(downloadFolder())},
            {"desktop", sys},
        };
        for (int row = 0; row < app->deviceModel()->rowCount(); ++row)
            v.rows << app->deviceModel()->rowAt(row);
        return v;
    }

    // How the first session sends the request whose reply is held, once the route is held.
    using Send = std::function<void(TestSessionReplies&)>;
    struct HeldSend {
        const char* name;
        Account first;
        QString route;  // the reply held, "phone-snapshot" for the gateway's still
        Send send;
    };

    static QList<HeldSend> heldSends()
    {
        using T = TestSessionReplies;
        return {
            {"remark", kAlice, QStringLiteral("client/device_list"),
             [](T& t) { t.app->setDeviceRemark(t.ownDevice(), QStringLiteral("late-name")); }},
            {"loan", kAlice, QStringLiteral("user/authto"),
             [](T& t) { t.app->authorizeDevice(t.ownDevice(), kCarol.name, 1); }},
            {"give-back", kAlice, QStringLiteral("user/authuserback"),
             [](T& t) { t.app->revokeDeviceAuth(t.ownDevice(), true); }},
            {"take-back", kAlice, QStringLiteral("user/authback"),
             [](T& t) { t.app->revokeDeviceAuth(t.ownDevice(), false); }},
            {"transfer", kAlice, QStringLiteral("client/move"),
             [](T& t) { t.app->moveDevice(t.ownDevice(), QStringLiteral("nobody-here")); }},
            {"folder move", kAlice, QStringLiteral("client/device_list"),
             [](T& t) { t.app->moveDeviceGroup(t.ownDevice(), 0); }},
            {"folder create", kAlice, QStringLiteral("client/group"),
             [](T& t) { t.app->createDeviceGroup(QStringLiteral("late-folder")); }},
            {"staff swap", kOps, QStringLiteral("apiphone.multswitch.json"),
             [](T& t) {
                 DeviceListModel* model = t.app->deviceModel();
                 for (int row = 0; row < model->rowCount(); ++row) {
                     const QString holder = model->holderAt(row);
                     if (!model->leaseIdleAt(row) && !holder.isEmpty()
                         && !QStringList{kAlice.name, kBob.name, kCarol.name}.contains(holder)) {
                         t.select({model->idAt(row)});
                         break;
                     }
                 }
                 t.app->adminSwitch(true, QString());
             }},
            {"staff remark", kOps, QStringLiteral("apiphone.setremark.json"),
             [](T& t) { t.app->setDeviceRemark(t.app->deviceModel()->idAt(0), QStringLiteral("late-remark")); }},
            {"snapshot signing", kAlice, QStringLiteral("client/thumb.sign"),
             [](T& t) { t.app->snapshotDevice(t.ownDevice()); }},
            {"snapshot picture", kAlice, QStringLiteral("phone-snapshot"),
             [](T& t) { t.app->snapshotDevice(t.ownDevice()); }},
            {"tile signing", kAlice, QStringLiteral("client/thumb.sign"), [](T& t) { t.app->thumbUrl(t.ownDevice()); }},
            {"stream configuration", kAlice, QStringLiteral("client/stream_config"),
             [](T& t) { t.app->refreshStreamConfig(); }},
            {"device list", kAlice, QStringLiteral("client/device_list"), [](T& t) { t.app->refreshDevices(); }},
            {"folder list", kAlice, QStringLiteral("client/group"), [](T& t) { t.app->refreshDeviceGroups(); }},
            {"batch command", kAlice, QStringLiteral("client/reboot"),
             [](T& t) {
                 t.select({t.ownDevice(0), t.ownDevice(1)});
                 t.app->runCtrlSelected(QStringLiteral("reboot"));
             }},
            {"group-control room", kAlice, QStringLiteral("client/group_session"),
             [](T& t) {
                 t.select({t.ownDevice(0), t.ownDevice(1)});
                 t.app->groupSelected();
             }},
            {"package upload", kAlice, QStringLiteral("client/pkgs_upload"),
             [](T& t) {
                 kvtest::FileDialogAnswer dialog;
                 dialog.arm(t.file(QStringLiteral("late.deb")));
                 t.app->uploadPkgFile(QStringLiteral("mine"), QString());
             }},
            {"package delete", kAlice, QStringLiteral("client/pkgs_delete"),
             [](T& t) { t.app->deletePkgKey(QStringLiteral("no-such-key")); }},
            {"review install", kAlice, QStringLiteral("client/pkg_audit_install"),
             [](T& t) {
                 t.select({t.ownDevice()});
                 t.app->installAuditMd5(QStringLiteral("0123456789abcdef0123456789abcdef"));
             }},
            {"shelf", kAlice, QStringLiteral("client/pkgs"),
             [](T& t) { t.app->refreshPkgShelf(QStringLiteral("base")); }},
            {"review list", kAlice, QStringLiteral("client/pkg_audit"), [](T& t) { t.app->refreshPkgAudit(); }},
            {"jailbreak kinds", kAlice, QStringLiteral("client/jb_types"),
             [](T& t) {
                 t.select({t.ownDevice()});
                 t.app->refreshPkgJb();
             }},
            {"app list", kAlice, QStringLiteral("client/get_apps"),
             [](T& t) { t.app->refreshDeviceApps(t.ownDevice()); }},
            {"chat send", kAlice, QStringLiteral("cs/send"),
             [](T& t) { t.app->sendCsText(QStringLiteral("secret-of-alice")); }},
            {"chat upload", kAlice, QStringLiteral("cs/upload"),
             [](T& t) { t.app->sendCsFile(t.file(QStringLiteral("late.png"))); }},
            {"chat poll", kAlice, QStringLiteral("cs/poll"), [](T& t) { t.app->openCsDesk(); }},
            {"chat download", kAlice, QStringLiteral("cs/file"),
             [](T& t) {
                 const qint64 id =
                     t.sim.deskWrite(kAlice.name, QStringLiteral("file")).value(QStringLiteral("id")).toInteger();
                 QVERIFY(id > 0);
                 t.app->downloadCsFile(id, QStringLiteral("late.txt"));
             }},
            {"profile", kAlice, QStringLiteral("checklogin.json"), [](T& t) { t.app->refreshProfile(); }},
            {"nickname", kAlice, QStringLiteral("user/nickname.json"),
             [](T& t) { t.app->setNickname(QStringLiteral("late-nick")); }},
            {"password", kAlice, QStringLiteral("user/pass.json"),
             [](T& t) { t.app->changePassword(QStringLiteral("not-the-password"), QStringLiteral("another-pw")); }},
            {"avatar", kAlice, QStringLiteral("user/profile.avatar.json"),
             [](T& t) { t.app->uploadAvatar(t.file(QStringLiteral("late.png"))); }},
            {"catalogue", kAlice, QStringLiteral("client/products"), [](T& t) { t.app->loadCatalog(); }},
            {"quote", kAlice, QStringLiteral("client/product_quote"),
             [](T& t) { t.app->refreshQuote(QStringLiteral("101"), 6); }},
            {"order", kAlice, QStringLiteral("pay"),
             [](T& t) { t.app->placeOrder(QStringLiteral("101"), 1, QStringLiteral("alipay"), QString()); }},
            {"card list", kAlice, QStringLiteral("redeemcode.list.json"),
             [](T& t) {
                 t.grantCard();
                 t.app->loadRedeemCards();
             }},
            {"card check", kAlice, QStringLiteral("redeemcode.check.json"),
             [](T& t) { t.app->checkRedeemCode(QStringLiteral("NO-SUCH-CARD-1")); }},
        };
    }

    // Two requests of a kind where the newest wins; between runs after the newer reply stood and
    // before the older one is released, so that the older reply differs from the newer one.
    struct TwoSends {
        const char* name;
        QString route;
        Send older, newer, between;
    };

    static QList<TwoSends> twoSends()
    {
        using T = TestSessionReplies;
        const Send nothing = [](T&) {};
        return {
            {"device list", QStringLiteral("client/device_list"), [](T& t) { t.app->refreshDevices(); },
             [](T& t) { t.app->refreshDevices(); },
             [](T& t) {
                 // A folder of its own for a device, so the older list differs.
                 const QJsonObject made = t.postAsFirst(QStringLiteral("client/group"), "name=moved-meanwhile");
                 QCOMPARE(made.value(QStringLiteral("code")).toInt(-1), 0);
                 const QByteArray folder = QByteArray::number(
                     made.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInt());
                 QCOMPARE(t.postAsFirst(QStringLiteral("client/device_list"),
                                        "groupId=" + folder + "&sbids=" + t.ownDevice(1).toUtf8())
                              .value(QStringLiteral("code"))
                              .toInt(-1),
                          0);
             }},
            {"folder list", QStringLiteral("client/group"), [](T& t) { t.app->refreshDeviceGroups(); },
             [](T& t) { t.app->refreshDeviceGroups(); },
             [](T& t) {
                 QCOMPARE(t.postAsFirst(QStringLiteral("client/group"), "name=made-meanwhile")
                              .value(QStringLiteral("code"))
                              .toInt(-1),
                          0);
             }},
            {"quote", QStringLiteral("client/product_quote"),
             [](T& t) { t.app->refreshQuote(QStringLiteral("101"), 1); },
             [](T& t) { t.app->refreshQuote(QStringLiteral("101"), 6); }, nothing},
            {"card list", QStringLiteral("redeemcode.list.json"),
             [](T& t) {
                 t.grantCard();
                 t.app->loadRedeemCards(QStringLiteral("1"));
             },
             [](T& t) { t.app->loadRedeemCards(QStringLiteral("2")); }, nothing},
            {"shelf", QStringLiteral("client/pkgs"), [](T& t) { t.app->refreshPkgShelf(QStringLiteral("base")); },
             [](T& t) { t.app->refreshPkgShelf(QStringLiteral("public")); }, nothing},
            {"room", QStringLiteral("client/group_session"),
             [](T& t) {
                 t.select({t.ownDevice(0), t.ownDevice(1)});
                 t.app->groupSelected();
             },
             [](T& t) {
                 t.select({t.ownDevice(0), t.ownDevice(1), t.ownDevice(2)});
                 t.app->groupSelected();
             },
             nothing},
        };
    }

    // Waits until every held reply has been released and handled, with what it sent in turn.
    bool releaseAndSettle(const QString& route, int count = -1, bool newestFirst = false)
    {
        return sim.release(route, count, newestFirst) > 0 && settle(int(sim.held().size()));
    }

    // Releases the held replies of route; what they changed that a user or a viewer could see, or
    // sent in turn; empty when nothing.
    QString changedByRelease(const QString& route)
    {
        const View before = view();
        const qint64 mark = lastSeq();
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        // The tiles ask for their addresses again on it.
        QSignalSpy tiles(app.get(), &AppController::thumbConfigChanged);
        if (!releaseAndSettle(route))
            return QStringLiteral("the held replies were not answered and handled");
        QCoreApplication::processEvents();
        QStringList changes{difference(before, view())};
        if (!toasts.isEmpty())
            changes << QStringLiteral("toast: ") + app->toast();
        if (!tiles.isEmpty())
            changes << QStringLiteral("the tiles were told to ask again");
        for (const QJsonValue& sent : sim.requests({}, mark))
            changes << QStringLiteral("sent: ") + sent.toObject().value(QStringLiteral("route")).toString();
        changes.removeAll(QString());
        return changes.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        QVERIFY(files.isValid());
        QFile viewer(file(QStringLiteral("viewer")));
        QVERIFY(viewer.open(QIODevice::WriteOnly));
        viewer.write("#!/bin/sh\nexec sleep 300\n");
        viewer.close();
        viewer.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(file(QStringLiteral("late.png"))));
        QFile deb(file(QStringLiteral("late.deb")));
        QVERIFY(deb.open(QIODevice::WriteOnly));
        deb.write(QByteArray(4096, 'd'));
        deb.close();
        qputenv("KV_SYS_RECORD", sysRecordPath().toUtf8());
    }

    void init()
    {
        sim.reset();
        QVERIFY(gateway({}));
        QDir(snapshotFolder()).removeRecursively();
        QDir(downloadFolder()).removeRecursively();
        QFile::remove(sysRecordPath());
        app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(sim.adminBase());
        app->setCastExe(file(QStringLiteral("viewer")));
    }

    void cleanup()
    {
        sim.release();
        app->logout();
        app.reset();
    }

    void replyOfAnEndedSessionShowsNowhere_data()
    {
        QTest::addColumn<int>("send");
        QTest::addColumn<QString>("second");
        const QList<HeldSend> sends = heldSends();
        for (int i = 0; i < sends.size(); ++i) {
            const QStringList seconds =
                sends[i].first.name == kOps.name ? QStringList{kBob.name} : QStringList{kBob.name, kOps.name};
            for (const QString& second : seconds)
                QTest::addRow("%s, %s to %s", sends[i].name, sends[i].first.name == kOps.name ? "staff" : "customer",
                              second == kOps.name ? "staff" : "customer")
                    << i << second;
        }
    }
    void replyOfAnEndedSessionShowsNowhere()
    {
        QFETCH(int, send);
        QFETCH(QString, second);
        const HeldSend held = heldSends().at(send);
        QVERIFY(signIn(held.first));
        QVERIFY(ownDevices().size() >= 3 || held.first.name == kOps.name);
        if (held.route == QLatin1String("phone-snapshot"))
            QVERIFY(gateway({{"holdStills", true}}));
        else
            hold(held.route);
        held.send(*this);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(QTest::qWaitFor([&] { return sim.held().contains(held.route); }, kWaitMs), qPrintable(held.route));

        if (held.first.name == kAlice.name)
            QVERIFY(!app->nickname().isEmpty() && !app->mobile().isEmpty());
        app->logout();
        QCOMPARE(app->nickname(), QString());
        QCOMPARE(app->mobile(), QString());
        QCOMPARE(app->avatarSource(), QString());
        QVERIFY(signIn(accountNamed(second), 1));
        const QString changes = changedByRelease(held.route);
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
        QVERIFY(!app->syncOn());

        // A viewer opened now gets no room of the first session.
        app->openCast(app->deviceModel()->idAt(0));
        QCOMPARE(app->openCastCount(), 1);
        QVERIFY(!viewerArguments(*app).last().contains(QStringLiteral("--relay-url")));
    }

    void olderReplyReleasedLastChangesNothing_data()
    {
        QTest::addColumn<int>("sends");
        const QList<TwoSends> all = twoSends();
        for (int i = 0; i < all.size(); ++i)
            QTest::addRow("%s", all[i].name) << i;
    }
    void olderReplyReleasedLastChangesNothing()
    {
        QFETCH(int, sends);
        const TwoSends two = twoSends().at(sends);
        QVERIFY(signIn(kAlice));
        QVERIFY(ownDevices().size() >= 3);
        hold(two.route, 2);
        two.older(*this);
        QTRY_COMPARE_WITH_TIMEOUT(sim.held().size(), 1, kWaitMs);
        two.newer(*this);
        QTRY_COMPARE_WITH_TIMEOUT(sim.held().size(), 2, kWaitMs);
        QVERIFY(releaseAndSettle(two.route, 1, true));
        QVERIFY(!app->busy());
        two.between(*this);
        if (QTest::currentTestFailed())
            return;
        const QString changes = changedByRelease(two.route);
        QVERIFY2(changes.isEmpty(), qPrintable(changes));
        if (app->syncOn()) {
            // The viewer the room opened and a viewer opened now are in the same room.
            app->openCast(ownDevice(3));
            const QList<QStringList> viewers = viewerArguments(*app);
            QCOMPARE(viewers.size(), 2);
            QVERIFY(!argumentAfter(viewers.first(), QStringLiteral("--relay-id")).isEmpty());
            QCOMPARE(argumentAfter(viewers.last(), QStringLiteral("--relay-id")),
                     argumentAfter(viewers.first(), QStringLiteral("--relay-id")));
        }
    }

    // "同步" pressed twice while the first room is asked for: busy stays until the reply that stands.
    void secondSyncPressWaitsForItsOwnRoom()
    {
        QVERIFY(signIn(kAlice));
        app->openCast(ownDevice(0));
        QCOMPARE(app->openCastCount(), 1);
        select({ownDevice(1), ownDevice(2)});
        hold(QStringLiteral("client/group_session"), 2);
        app->toggleSync();
        QTRY_COMPARE_WITH_TIMEOUT(sim.held().size(), 1, kWaitMs);
        app->toggleSync();
        QTRY_COMPARE_WITH_TIMEOUT(sim.held().size(), 2, kWaitMs);
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        QVERIFY(releaseAndSettle(QStringLiteral("client/group_session"), 1));
        QVERIFY(app->busy());
        QVERIFY(!app->syncOn());
        QVERIFY2(toasts.isEmpty(), qPrintable(app->toast()));
        QVERIFY(releaseAndSettle(QStringLiteral("client/group_session")));
        QVERIFY(!app->busy());
        QVERIFY(app->syncOn());
        QCOMPARE(app->groupInfo(), QStringLiteral("2 台跟机已进房"));
        QCOMPARE(app->toast(), QStringLiteral("同步中 · 2 台跟机"));
        QCOMPARE(toasts.size(), 1);
    }

    // A send still on its way at logout does not keep the next account from chatting.
    void firstSendOfTheNextSessionReachesTheDesk()
    {
        QVERIFY(signIn(kAlice));
        hold(QStringLiteral("cs/send"));
        app->sendCsText(QStringLiteral("secret-of-alice"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.held().size(), 1, kWaitMs);
        app->logout();
        QVERIFY(signIn(kBob, 1));
        QVERIFY(!app->csBusy());
        app->sendCsText(QStringLiteral("hello from bob"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QStringLiteral("cs/send")).size(), 2, kWaitMs);
        QCOMPARE(recordedValue(sim.requests(QStringLiteral("cs/send")).last().toObject(), QStringLiteral("body")),
                 QStringLiteral("hello from bob"));
    }

    // The customer's room request, and the refusals that send nothing.
    void customerRoomRequest()
    {
        app->groupSelected();
        QCOMPARE(app->statusText(), QStringLiteral("未登录"));
        QVERIFY(sim.requests(QStringLiteral("client/group_session")).isEmpty());

        QVERIFY(signIn(kAlice));
        const QStringList followers{ownDevice(1), ownDevice(2)};
        app->openCast(ownDevice(0));
        app->groupSelected();
        QCOMPARE(app->statusText(), QStringLiteral("再勾选没开画面的跟机"));
        QCOMPARE(app->toast(), QStringLiteral("再勾选没开画面的跟机"));
        QVERIFY(sim.requests(QStringLiteral("client/group_session")).isEmpty());

        select(followers);
        app->groupSelected();
        QTRY_VERIFY_WITH_TIMEOUT(app->syncOn(), kWaitMs);
        const QJsonArray sent = sim.requests(QStringLiteral("client/group_session"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(kvtest::recordedFormKeys(sent.first().toObject()), (QStringList{"ids", "sbids"}));
        QCOMPARE(recordedValue(sent.first().toObject(), QStringLiteral("ids")), followers.join(QLatin1Char(',')));
        QCOMPARE(recordedValue(sent.first().toObject(), QStringLiteral("sbids")), followers.join(QLatin1Char(',')));
        QVERIFY(sim.requests(QStringLiteral("device.group_session.json")).isEmpty());
    }
};

QTEST_MAIN(TestSessionReplies)
#include "tst_session_replies.moc"
