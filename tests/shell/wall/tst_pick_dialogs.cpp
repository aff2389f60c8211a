// The package and app pickers in the real shell signed in to kv-sim as a customer: opened by the
// controller's prompts on other pages than the devices page, the roothide filter and an install on
// every ticked device, the mixed batch, the app list with its signed icons, starting an app and the
// refused uninstall of a protected one, the rows by purpose, the kind filter, and the pick across
// changes of the list.
#include "../qml/shell_window.h"
#include "recorded_request.h"
#include "sim_process.h"
#include "wall_view.h"

#include <QQmlProperty>
#include <QSignalSpy>

using namespace kvtest;

namespace {

// Tells the device kind from the last digit: "2001" is roothide, "2002" is not. The tests rely on
// kv-sim dividing its devices the same way, and profileMatchesJb compares this against the kind
// the controller reports.
bool roothide(const QString& id)
{
    return id.endsWith(u'1') || id.endsWith(u'4') || id.endsWith(u'7');
}

// Returns a set because the order of the ids in a request does not matter. Empty parts are
// skipped, so "5,7," gives {5, 7} and an absent list gives an empty set.
QSet<QString> idsOf(const QJsonObject& request)
{
    const QStringList ids = recordedValue(request, QStringLiteral("ids")).split(u',', Qt::SkipEmptyParts);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// The three package keys appear in the order declared here, so unfiltered they sit at 0, 1 and 2.
// The expected pick positions in the tests build on that.
const QString kRootful = QStringLiteral("pkgs/public/wechat-clone.ipa");
const QString kRoothide = QStringLiteral("pkgs/public/keyboard-tweak.deb");
const QString kUnknownKind = QStringLiteral("legacy-entry");
// The protected app: the picker refuses to uninstall it from the list.
const QString kSettings = QStringLiteral("com.apple.Preferences");
// This and the next one are the apps that may be uninstalled; they come after Apple's two in the
// list.
const QString kWechat = QStringLiteral("com.tencent.xin");
const QString kDouyin = QStringLiteral("com.ss.iphone.ugc.Aweme");

}  // namespace

// One shell window and one login serve all tests, and init() closes the dialogs and resets the
// simulator before each data row. The helpers open a picker, wait until its data is in and then
// act by real clicks and keys. Results are read from three places: the dialog's "filtered" and
// "picked" properties, the controller's state, and the requests kv-sim recorded.
class TestPickDialogs : public QObject {
    Q_OBJECT

    SimProcess sim{{.customers = {{QStringLiteral("alice"), QStringLiteral("cust-pw")}}, .devices = 80}};
    // Declared after sim so that the window goes away before the simulator does.
    std::unique_ptr<ShellWindow> ui;
    // Devices whose apps a test changes are used by that test alone.
    int nextDevice = 0;

    QObject* pkgPick() const { return ui->window->findChild<QObject*>(QStringLiteral("pkgPick")); }
    QObject* appPick() const { return ui->window->findChild<QObject*>(QStringLiteral("appPick")); }
    // A popup is not itself an item, so searches for items inside it have to start from its
    // contentItem.
    QQuickItem* body(QObject* dialog) const { return dialog->property("contentItem").value<QQuickItem*>(); }

    // Hands out each device at most once: the cursor only moves forward, and devices of the other
    // kind passed on the way are used up too. With ids 2001 to 2004, asking for a rootful one
    // gives 2002, and then a roothide one gives 2004. The result is empty once the list is
    // exhausted.
    QString takeDevice(bool hidden)
    {
        DeviceListModel* devices = ui->app.deviceModel();
        while (nextDevice < devices->rowCount()) {
            const QString id = devices->idAt(nextDevice++);
            if (roothide(id) == hidden)
                return id;
        }
        return {};
    }

    // Identity of each listed row: the key of a package, the bundle of an app.
    static QStringList listed(QObject* dialog, const char* field)
    {
        QStringList out;
        // "filtered" holds the rows left after the kind filter and the search, in display order.
        for (const QVariant& row : dialog->property("filtered").toList())
            out << row.toMap().value(QLatin1String(field)).toString();
        return out;
    }

    // "picked" is an index into the filtered rows and not into the full list, with -1 for no pick.
    // Any index out of range gives an empty string.
    static QString pickedOf(QObject* dialog, const char* field)
    {
        const int picked = dialog->property("picked").toInt();
        const QVariantList rows = dialog->property("filtered").toList();
        return picked >= 0 && picked < rows.size() ? rows.at(picked).toMap().value(QLatin1String(field)).toString()
                                                   : QString();
    }

    // Waits for one full frame, so that item positions are laid out before a click is aimed at
    // them. The spy exists before the update is requested, so the frame cannot slip by unnoticed.
    // False means no frame came within 5 seconds.
    bool settle()
    {
        QSignalSpy swapped(ui->window, &QQuickWindow::frameSwapped);
        ui->window->update();
        return swapped.wait(5000);
    }

    // Clicks the listed row whose field holds value, as a person picks it.
    bool clickRow(QObject* dialog, const char* field, const QString& value)
    {
        if (!settle())
            return false;
        // The two pickers share the row's object name, so the list to search is chosen by the
        // dialog.
        const QString list = dialog == pkgPick() ? QStringLiteral("pkgList") : QStringLiteral("appList");
        QQuickItem* view = findItem(body(dialog), list);
        // Depth first, stopping at the first match. Hidden rows are skipped since they cannot be
        // clicked, and a row that the view has not created, such as one scrolled far away, is not
        // found either.
        const auto visit = [&](auto&& self, QQuickItem* it) -> QQuickItem* {
            if (it->objectName() == QLatin1String("pickRow") && it->isVisible()
                && it->property("modelData").toMap().value(QLatin1String(field)).toString() == value)
                return it;
            for (QQuickItem* child : it->childItems())
                if (QQuickItem* hit = self(self, child))
                    return hit;
            return nullptr;
        };
        QQuickItem* row = view ? visit(visit, view) : nullptr;
        if (!row)
            return false;
        ui->click(row);
        return true;
    }

    // True means that the chip was found and clicked, not that the click had an effect. The
    // callers check the outcome themselves.
    bool clickChip(QObject* dialog, const QString& text)
    {
        if (!settle())
            return false;
        QQuickItem* chip = findText(body(dialog), text);
        if (!chip)
            return false;
        ui->click(chip);
        return true;
    }

    bool typeInto(QObject* dialog, const QString& field, const QString& text)
    {
        QQuickItem* edit = findItem(body(dialog), field);
        if (!edit)
            return false;
        // Key events go to the item with active focus in the window, so the field must have it
        // first.
        edit->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(ui->window, c.toLatin1());
        // Characters are sent as Latin-1 and added to what the field already holds, so this is
        // true only for plain text typed into an empty field.
        return edit->property("text").toString() == text;
    }

    // The shelf of the package picker as opened by the prompt, once its list and the batch's kind
    // are in.
    bool openPkgPick(const QStringList& ticked)
    {
        ui->app.deviceModel()->selectIds(ticked, false);
        // The spy is created before the prompt because the kind may arrive while the dialog is
        // still opening. The return expression therefore accepts a signal already caught and waits
        // only if there is none.
        QSignalSpy kind(&ui->app, &AppController::pkgJbChanged);
        ui->app.promptInstallSelected();
        return QTest::qWaitFor([&] { return pkgPick()->property("opened").toBool(); }, 5000)
            && (!kind.isEmpty() || kind.wait(5000))
            && QTest::qWaitFor([&] { return !ui->app.busy() && !ui->app.pkgRows().isEmpty(); }, 5000);
    }

    // Calls the dialog's own function so that a test can choose the purpose and the device whose
    // apps are listed, whatever is ticked.
    bool openAppPick(const QString& purpose, const QString& sbid)
    {
        QMetaObject::invokeMethod(appPick(), "openAppPick", Q_ARG(QVariant, purpose), Q_ARG(QVariant, sbid));
        return QTest::qWaitFor(
            [&] { return appPick()->property("opened").toBool() && !ui->app.busy() && !ui->app.appRows().isEmpty(); },
            5000);
    }

    // Returns void because QVERIFY leaves the function with a plain return. An empty list is
    // allowed and leaves the batch without a known kind.
    void setKind(const QStringList& ticked)
    {
        ui->app.deviceModel()->selectIds(ticked, false);
        QSignalSpy kind(&ui->app, &AppController::pkgJbChanged);
        ui->app.refreshPkgJb();
        QVERIFY(!kind.isEmpty() || kind.wait(5000));
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        ui = std::make_unique<ShellWindow>();
        QVERIFY(ui->load());
        ui->app.setAdvancedOpen(true);
        ui->app.setApiBase(sim.userBase());
        ui->app.setUsername(QStringLiteral("alice"));
        ui->app.login(QStringLiteral("cust-pw"));
        // The status text names the number of devices once the list is loaded; before that there
        // is nothing to tick.
        QTRY_VERIFY_WITH_TIMEOUT(ui->app.statusText().contains(QStringLiteral("台设备")), 15000);
        // The pickers belong to the devices page, which stays loaded behind the others.
        ui->app.navigate(QStringLiteral("home"));
        // The page change has to finish before the first test starts clicking.
        QTRY_VERIFY(!ui->item(QStringLiteral("pageStack"))->property("busy").toBool());
        QVERIFY(pkgPick() && appPick());
    }

    // QtTest calls this before each test and each data row. nextDevice is deliberately not rewound
    // here, so used devices stay used.
    void init()
    {
        for (QObject* dialog : {pkgPick(), appPick()})
            QMetaObject::invokeMethod(dialog, "close");
        // A closing dialog can stay visible for a while, and a test that opens it again must not
        // mistake that for its own.
        QTRY_VERIFY(!pkgPick()->property("visible").toBool() && !appPick()->property("visible").toBool());
        ui->app.clearSelection();
        ui->app.clearToast();
        // The tests expect exactly one recorded request of a kind, so the record has to start
        // empty.
        QVERIFY(sim.reset());
    }

    // Takes two devices of the same kind, so the batch has one kind and the list is filtered by
    // it.
    void roothideBatchInstallsThePickOnEveryDevice()
    {
        const QString a = takeDevice(true), b = takeDevice(true);
        QVERIFY(openPkgPick({a, b}));
        QObject* dialog = pkgPick();
        QCOMPARE(dialog->property("shelf").toString(), QStringLiteral("public"));
        // Centred on the window, at its size.
        const QSizeF area = ui->window->contentItem()->size();
        // The preferred size is 720 x 540, limited to the window less 40: a window 700 wide gives
        // a dialog of 660.
        QCOMPARE(dialog->property("width").toReal(), std::min(720.0, area.width() - 40));
        QCOMPARE(dialog->property("height").toReal(), std::min(540.0, area.height() - 40));
        // One pixel of tolerance allows for rounding when the free space is odd.
        QVERIFY(qAbs(dialog->property("x").toReal() - (area.width() - dialog->property("width").toReal()) / 2) <= 1);
        QVERIFY(qAbs(dialog->property("y").toReal() - (area.height() - dialog->property("height").toReal()) / 2) <= 1);
        // QQmlProperty follows the dotted path into the background item, which QObject::property()
        // does not do.
        QCOMPARE(QQmlProperty::read(dialog, QStringLiteral("background.color")).value<QColor>(),
                 ui->theme.isDark() ? QColor(QStringLiteral("#1E2530")) : ui->theme.cardBg());

        // The rootful package is hidden; one of the batch's kind and one of no kind stay.
        QCOMPARE(ui->app.pkgJbType(), 1);
        QCOMPARE(listed(dialog, "key"), (QStringList{kRoothide, kUnknownKind}));
        QVERIFY(findItem(body(dialog), QStringLiteral("pkgList")));
        QVERIFY(clickRow(dialog, "key", kRoothide));
        // Index 0 because the rootful package ahead of it is filtered out; in the full list it
        // would be at 1.
        QCOMPARE(dialog->property("picked").toInt(), 0);
        QVERIFY(clickChip(dialog, QStringLiteral("安装到已勾选")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(sim.requests(QStringLiteral("client/install_plugin")).size(), 1);
        // A single request carries both ids, rather than one request per device.
        QCOMPARE(idsOf(sim.requests(QStringLiteral("client/install_plugin")).first().toObject()),
                 (QSet<QString>{a, b}));
        // kv-sim's devices list it now.
        for (const QString& id : {a, b}) {
            QSignalSpy rows(&ui->app, &AppController::appRowsChanged);
            ui->app.refreshDeviceApps(id);
            QVERIFY(rows.wait());
            // Makes sure the field exists under this name, since value() on a missing key would
            // quietly give empty strings in the loop below.
            QVERIFY(ui->app.appRows().first().toMap().contains(QStringLiteral("bundle")));
            QStringList bundles;
            for (const QVariant& row : ui->app.appRows())
                bundles << row.toMap().value(QStringLiteral("bundle")).toString();
            QVERIFY2(bundles.contains(QStringLiteral("pkg.keyboard-tweak")), qPrintable(bundles.join(u' ')));
        }
    }

    // Opened by the wall's "安装" chip.
    void mixedBatchOnlyShowsTheHint()
    {
        // The chip sits in the wall toolbar, so this test needs the devices page in front, unlike
        // the others.
        ui->app.navigate(QStringLiteral("devices"));
        QVERIFY(ui->waitItem(QStringLiteral("wallToolbar")));
        ui->app.deviceModel()->selectIds({takeDevice(true), takeDevice(false)}, false);
        // The toolbar has to take in the new selection before its chip is clicked.
        QVERIFY(settle());
        QQuickItem* chip = findText(ui->item(QStringLiteral("wallToolbar")), QStringLiteral("安装"));
        QVERIFY(chip);
        QSignalSpy kind(&ui->app, &AppController::pkgJbChanged);
        ui->click(chip);
        QObject* dialog = pkgPick();
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(kind.wait());
        QTRY_VERIFY(!ui->app.busy() && !ui->app.pkgRows().isEmpty());
        QVERIFY(ui->app.pkgJbMixed());
        // No single kind fits a mixed batch, so nothing is filtered and even the rootful package
        // can be picked.
        QCOMPARE(listed(dialog, "key"), (QStringList{kRootful, kRoothide, kUnknownKind}));
        QVERIFY(clickRow(dialog, "key", kRootful));
        QVERIFY(clickChip(dialog, QStringLiteral("安装到已勾选")));
        // The refusal is decided locally, so the toast is there right after the click and the
        // dialog stays open.
        QCOMPARE(ui->app.toast(), QStringLiteral("这批里有根和隐根混在一起，拆开再装。"));
        QVERIFY(dialog->property("visible").toBool());
        // A request sent after the click has its answer: an install would have been sent before it.
        QSignalSpy rows(&ui->app, &AppController::pkgRowsChanged);
        QVERIFY(clickChip(dialog, QStringLiteral("刷新")));
        QVERIFY(rows.wait());
        QVERIFY(sim.requests(QStringLiteral("client/install_app")).isEmpty());
        QVERIFY(sim.requests(QStringLiteral("client/install_plugin")).isEmpty());
        ui->app.navigate(QStringLiteral("home"));
    }

    void appPickerRunsAndGuardsProtectedApps()
    {
        const QString a = takeDevice(false), b = takeDevice(false);
        // Leaves the devices page to show that the picker also opens over another one.
        ui->app.navigate(QStringLiteral("settings"));
        ui->app.deviceModel()->selectIds({a, b}, false);
        ui->app.promptRunAppSelected();
        QObject* dialog = appPick();
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(dialog->property("purpose").toString(), QStringLiteral("run"));
        // The list shows the apps of the first ticked device, while the start request further down
        // goes to both.
        QCOMPARE(dialog->property("sbid").toString(), a);
        QCOMPARE(dialog->property("heading").toString(), QStringLiteral("启动应用"));
        QTRY_COMPARE(listed(dialog, "bundle"), (QStringList{kSettings, "com.apple.mobilesafari", kWechat, kDouyin}));

        // Every row shows the icon kv-sim signed for it.
        QVERIFY(settle());
        // Counts visible icons whose address begins with the simulator's base, so a row with
        // another icon source is not counted. It is a lambda so that the retrying comparison can
        // count afresh on each attempt.
        const auto iconsReady = [&] {
            int ready = 0;
            const auto visit = [&](auto&& self, QQuickItem* it) -> void {
                if (it->objectName() == QLatin1String("appIcon") && it->isVisible()
                    && it->property("source").toString().startsWith(sim.userBase()))
                    ++ready;
                for (QQuickItem* child : it->childItems())
                    self(self, child);
            };
            visit(visit, body(dialog));
            return ready;
        };
        // One icon for each of the four apps listed above.
        QTRY_COMPARE_WITH_TIMEOUT(iconsReady(), 4, 10000);

        QVERIFY(clickRow(dialog, "bundle", kDouyin));
        QVERIFY(clickChip(dialog, QStringLiteral("启动选中")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(sim.requests(QStringLiteral("client/run_app")).size(), 1);
        const QJsonObject run = sim.requests(QStringLiteral("client/run_app")).first().toObject();
        QCOMPARE(idsOf(run), (QSet<QString>{a, b}));
        QCOMPARE(recordedValue(run, QStringLiteral("bundleid")), kDouyin);

        // A protected app is refused from the list and uninstalled only when its bundle id is typed.
        QVERIFY(openAppPick(QStringLiteral("my"), a));
        QVERIFY(clickRow(dialog, "bundle", kSettings));
        QVERIFY(clickChip(dialog, QStringLiteral("卸载选中")));
        // Refused before anything is sent, which the count of exactly one request below confirms.
        QCOMPARE(ui->app.toast(), QStringLiteral("这个应用不能卸载"));
        QVERIFY(dialog->property("visible").toBool());
        QVERIFY(typeInto(dialog, QStringLiteral("appManual"), kSettings));
        QVERIFY(clickChip(dialog, QStringLiteral("卸载选中")));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(sim.requests(QStringLiteral("client/uninstall_app")).size(), 1);
        const QJsonObject uninstall = sim.requests(QStringLiteral("client/uninstall_app")).first().toObject();
        QCOMPARE(recordedValue(uninstall, QStringLiteral("bundleid")), kSettings);
        // The uninstall goes to both ticked devices although the list was opened for the first
        // alone.
        QCOMPARE(idsOf(uninstall), (QSet<QString>{a, b}));
        ui->app.navigate(QStringLiteral("home"));
    }

    // Both chips are checked in every case, so "chips" also states which one must be absent.
    void rowsByPurpose_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("bundles");
        QTest::addColumn<QStringList>("chips");
        const QStringList all{kSettings, "com.apple.mobilesafari", kWechat, kDouyin};
        QTest::newRow("run") << "run"
                             << "启动应用" << all << QStringList{"启动选中"};
        // Apple's two apps are left out when the purpose is uninstalling, although "my" lists them
        // next to an uninstall chip.
        QTest::newRow("uninstall") << "uninstall"
                                   << "卸载应用" << QStringList{kWechat, kDouyin} << QStringList{"卸载选中"};
        QTest::newRow("my") << "my"
                            << "我的应用" << all << QStringList{"启动选中", "卸载选中"};
    }

    void rowsByPurpose()
    {
        QFETCH(QString, purpose);
        QFETCH(QString, heading);
        QFETCH(QStringList, bundles);
        QFETCH(QStringList, chips);

        QObject* dialog = appPick();
        // This test only reads, so it takes the last device instead of using one up; takeDevice
        // works from the front.
        QVERIFY(openAppPick(purpose, ui->app.deviceModel()->idAt(ui->app.deviceModel()->rowCount() - 1)));
        QCOMPARE(listed(dialog, "bundle"), bundles);
        QCOMPARE(dialog->property("heading").toString(), heading);
        QVERIFY(settle());
        for (const QString& chip : {QStringLiteral("启动选中"), QStringLiteral("卸载选中")})
            QCOMPARE(findText(body(dialog), chip) != nullptr, chips.contains(chip));
    }

    // Only a prefix naming the other kind is a mismatch. Profiles without a recognised prefix, and
    // batches whose kind is not known, match so that nothing is hidden on a guess.
    void profileMatchesJb_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QVariant>("profile");
        QTest::addColumn<bool>("matches");
        QTest::newRow("rootful on roothide") << "roothide" << QVariant("rootful_ipa") << false;
        QTest::newRow("roothide on roothide") << "roothide" << QVariant("roothide_deb") << true;
        // The prefix is compared without regard to case.
        QTest::newRow("capitals") << "roothide" << QVariant("ROOTFUL_Plug") << false;
        QTest::newRow("roothide on rootful") << "rootful" << QVariant("roothide_deb") << false;
        QTest::newRow("rootful on rootful") << "rootful" << QVariant("rootful_ipa") << true;
        QTest::newRow("no kind prefix") << "roothide" << QVariant("deb") << true;
        QTest::newRow("empty") << "rootful" << QVariant("") << true;
        QTest::newRow("unknown") << "roothide" << QVariant("Unknown") << true;
        QTest::newRow("missing") << "roothide" << QVariant() << true;
        QTest::newRow("kind not known") << "none" << QVariant("rootful_ipa") << true;
    }

    void profileMatchesJb()
    {
        QFETCH(QString, batch);
        QFETCH(QVariant, profile);
        QFETCH(bool, matches);

        QString device;
        // Takes the first device of the wanted kind and stops there. For "none" the loop never
        // runs, so the selection is empty. Nothing on the device is changed, so it need not come
        // from takeDevice.
        for (int row = 0; row < ui->app.deviceModel()->rowCount() && device.isEmpty() && batch != "none"; ++row)
            if (const QString id = ui->app.deviceModel()->idAt(row); roothide(id) == (batch == "roothide"))
                device = id;
        setKind(device.isEmpty() ? QStringList() : QStringList{device});
        // The controller's codes: 1 for roothide, 0 for rootful, -1 while the kind is not known.
        QCOMPARE(ui->app.pkgJbType(), batch == "none" ? -1 : batch == "roothide" ? 1 : 0);
        QVariant result;
        QVERIFY(QMetaObject::invokeMethod(pkgPick(), "profileMatchesJb", Q_RETURN_ARG(QVariant, result),
                                          Q_ARG(QVariant, profile)));
        QCOMPARE(result.toBool(), matches);
    }

    // The pick follows its row while the list changes under it, and clears only once the row is gone.
    void pickAcrossListChanges_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("pickedAt");
        // The roothide batch lists the keyboard package at 0 and this one at 1; the search leaves
        // only this one, so the pick moves from 1 to 0.
        QTest::newRow("search moves the package") << "pkg" << kUnknownKind << "search"
                                                  << "legacy" << 0;
        QTest::newRow("search hides the package") << "pkg" << kUnknownKind << "search"
                                                  << "wechat" << -1;
        // Before the reply all three packages are listed and the pick is at 2; the reply removes
        // the rootful one at 0, so it moves to 1.
        QTest::newRow("late jailbreak reply moves it") << "pkg" << kUnknownKind << "jailbreak" << QString() << 1;
        // Here the pick itself is the rootful package, so the reply removes its row and the pick
        // with it.
        QTest::newRow("late jailbreak reply hides it") << "pkg" << kRootful << "jailbreak" << QString() << -1;
        // The app moves from 3 to 0, found by a lower-case search although its bundle id has a
        // capital letter.
        QTest::newRow("search moves the app") << "app" << kDouyin << "search"
                                              << "aweme" << 0;
        // Removing the app at 2 moves the picked one from 3 to 2; in the next case the picked app
        // itself is removed.
        QTest::newRow("reload moves the app") << "app" << kDouyin << "uninstall" << kWechat << 2;
        QTest::newRow("reload hides the app") << "app" << kDouyin << "uninstall" << kDouyin << -1;
    }

    void pickAcrossListChanges()
    {
        QFETCH(QString, picker);
        QFETCH(QString, pick);
        QFETCH(QString, change);
        QFETCH(QString, argument);
        QFETCH(int, pickedAt);

        const bool packages = picker == QLatin1String("pkg");
        const char* field = packages ? "key" : "bundle";
        QObject* dialog = packages ? pkgPick() : appPick();
        if (packages) {
            // The batch's kind arrives after the shelf and the pick.
            if (change == QLatin1String("jailbreak"))
                QVERIFY(sim.addFault({{"route", "client/jb_types"}, {"delayMs", 1500}, {"times", 1}}));
            const QString roothideDevice = takeDevice(true);
            ui->app.deviceModel()->selectIds({roothideDevice}, false);
            ui->app.promptInstallSelected();
            // Counts the controller's full shelf of three, which does not depend on the filter.
            QTRY_VERIFY(!ui->app.busy() && ui->app.pkgRows().size() == 3);
            // In the search cases the kind must be settled first, or its late arrival would move
            // the rows as well.
            if (change != QLatin1String("jailbreak"))
                QTRY_COMPARE(ui->app.pkgJbType(), 1);
        } else {
            const QString device = takeDevice(false);
            ui->app.deviceModel()->selectIds({device}, false);
            QVERIFY(openAppPick(QStringLiteral("run"), device));
        }
        QVERIFY(clickRow(dialog, field, pick));
        QCOMPARE(pickedOf(dialog, field), pick);

        if (change == QLatin1String("search")) {
            QVERIFY(typeInto(dialog, packages ? QStringLiteral("pkgSearch") : QStringLiteral("appSearch"), argument));
        } else if (change == QLatin1String("jailbreak")) {
            // Proves that the pick was made before the reply; otherwise the case would test
            // nothing. The next line then waits for the reply itself.
            QCOMPARE(ui->app.pkgJbType(), -1);
            QTRY_COMPARE(ui->app.pkgJbType(), 1);
        } else {
            // The app leaves the device; "刷新" loads the list again.
            ui->app.uninstallAppSelected(argument);
            // The uninstall has to reach the simulator before the list is asked for again, or the
            // reload could still contain the app.
            QTRY_COMPARE(sim.requests(QStringLiteral("client/uninstall_app")).size(), 1);
            QSignalSpy rows(&ui->app, &AppController::appRowsChanged);
            QVERIFY(clickChip(dialog, QStringLiteral("刷新")));
            QVERIFY(rows.wait());
            QVERIFY(!listed(dialog, field).contains(argument));
        }
        // Index and identity are both checked: an index left unchanged could point at a different
        // row after the list has shifted.
        QCOMPARE(dialog->property("picked").toInt(), pickedAt);
        QCOMPARE(pickedOf(dialog, field), pickedAt < 0 ? QString() : pick);
    }
};

QTEST_MAIN(TestPickDialogs)
#include "tst_pick_dialogs.moc"
