// The forced-update page and the update dialog in the real shell window against kv-sim's update host:
// the texts they build, the download button's states, the bar of a download of unknown size, a
// dialog that cannot be closed while downloading, a failure shown in red, and every close
// withdrawing the offer; after acceptance the button stays off and the verified package stays.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "shell_window.h"
#include "sim_process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using kvtest::ShellWindow;
using kvtest::SimProcess;

class TestUpdatePages : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("o-pw")}}, .devices = 2}};

    // The manifest's one entry for this client; length: whether the package is sent with its size.
    void manifest(const QString& minVersion, const QString& url, bool length = true)
    {
        // The entry offers 0.2.0 whatever the minimum is, so 0.1.7 has a newer version to go to in
        // each case.
        const QJsonObject entry{{"channel", "pc-win"},       {"track", "website"},  {"oem", "official"},
                                {"min_version", minVersion}, {"version", "0.2.0"},  {"url", url},
                                {"notes", "修复投屏卡顿"},   {"sha256", "{sha256}"}};
        const QString settings = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.userPort());
        const QJsonObject body{{"entries", QJsonArray{entry}}, {"length", length}};
        // A failed QVERIFY returns from this helper alone: the case is marked as failed but still
        // runs on.
        QVERIFY(SimProcess::post(settings, QJsonDocument(body).toJson(), "application/json").status == 200);
    }

    // After acceptance the button is off, and a press (or a call) neither downloads again nor removes
    // the verified package that the quit installs.
    void pressAgainAfterAcceptance(ShellWindow& ui, QQuickItem* button)
    {
        QCOMPARE(ui.app.toast(), QStringLiteral("下载完成，即将退出并安装…"));
        QVERIFY(ui.app.updateInstallPending());
        QVERIFY(!button->isEnabled());
        ui.click(button);
        ui.app.startForcedUpdate();
        QVERIFY(!ui.app.updateBusy());
        QVERIFY(QFile::exists(QDir(pendingUpdateDir()).filePath(QStringLiteral("kv-pc-update.zip"))));
        QCOMPARE(sim.requests(QStringLiteral("/client-update/kv-pc-update.zip")).size(), 1);
    }

    // A missing item gives a marker text with its name, so the comparison fails readably where a
    // null pointer would crash.
    static QString textOf(const ShellWindow& ui, const char* name)
    {
        QQuickItem* item = ui.item(QLatin1String(name));
        return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        // The identity goes on ahead of the first window and of the first settingsFilePath() call
        // in init().
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Set after start(), because the port is not known sooner. It holds for the whole process.
        qputenv("KV_PC_MANIFEST_URL",
                QStringLiteral("http://127.0.0.1:%1/client-update/version.json").arg(sim.userPort()).toLocal8Bit());
    }

    void init()
    {
        // Settings stored by an earlier case's window must not reach the next one.
        QFile::remove(settingsFilePath());
        QVERIFY(sim.reset());
    }

    void forcedPageWithoutUrl()
    {
        manifest(QStringLiteral("0.2.0"), QString());
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("forceUpdatePage"), 10000));
        // Waited for, since the card may go a little after the page has come.
        QTRY_VERIFY(!ui.item(QStringLiteral("loginCard")));
        QCOMPARE(textOf(ui, "forceVersionLine"), QStringLiteral("当前 V0.1.7 低于最低要求 0.2.0"));
        QCOMPARE(textOf(ui, "forceNotes"), QStringLiteral("修复投屏卡顿"));
        QQuickItem* button = ui.item(QStringLiteral("forceUpdateButton"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("下载并更新"));
        QVERIFY(!button->isEnabled());
        // A click on the disabled button must start nothing: no busy state and no error line.
        ui.click(button);
        QVERIFY(!ui.app.updateBusy());
        QVERIFY(!ui.item(QStringLiteral("forceError"))->isVisible());
    }

    // Code 1200 on a login from the page shows the forced page; a package of unknown size shows an
    // indeterminate bar while it downloads.
    void forcedPageFromALoginReply()
    {
        manifest(QStringLiteral("0.1.0"), QStringLiteral("{package}"), false);
        const QString packageUrl =
            QStringLiteral("http://127.0.0.1:%1/client-update/kv-pc-update.zip").arg(sim.userPort());
        const QJsonObject body{
            {"code", 1200}, {"msg", "请更新"}, {"data", QJsonObject{{"min_version", "0.3.0"}, {"url", packageUrl}}}};
        QVERIFY(sim.addFault({{"route", "admin/login"}, {"body", body}}));
        ShellWindow ui;
        ui.app.setAdvancedOpen(true);
        ui.app.setApiBase(sim.adminBase());
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        ui.app.setUsername(QStringLiteral("ops"));
        ui.app.login(QStringLiteral("o-pw"));
        QVERIFY(ui.waitItem(QStringLiteral("forceUpdatePage"), 10000));
        QCOMPARE(textOf(ui, "forceVersionLine"), QStringLiteral("当前 V0.1.7 低于最低要求 0.3.0"));
        // The offer made at start was withdrawn by the forced update: its dialog is gone.
        QVERIFY(!ui.app.updateAvailable());
        QTRY_VERIFY(!ui.item(QStringLiteral("noticeUpdateButton")));
        QTRY_VERIFY(!ui.item(QStringLiteral("loginCard")));
        QQuickItem* button = ui.item(QStringLiteral("forceUpdateButton"));
        QVERIFY(button->isEnabled());
        ui.click(button);
        QVERIFY(ui.app.updateBusy());
        QQuickItem* bar = ui.waitItem(QStringLiteral("forceProgress"));
        QVERIFY(bar);
        QCOMPARE(textOf(ui, "forceUpdateButton"), QStringLiteral("下载中…"));
        QVERIFY(!button->isEnabled());
        QTRY_VERIFY(ui.app.updateProgress() < 0);
        QVERIFY(bar->property("indeterminate").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!ui.app.updateBusy(), 10000);
        QCOMPARE(ui.app.updateError(), QString());
        pressAgainAfterAcceptance(ui, button);
    }

    void noticeWhileDownloading()
    {
        manifest(QString(), QStringLiteral("{package}"), false);
        ShellWindow ui;
        QVERIFY(ui.load());
        QQuickItem* later = ui.waitItem(QStringLiteral("noticeLater"), 10000);
        QVERIFY(later);
        QVERIFY(ui.item(QStringLiteral("loginCard")));
        QCOMPARE(textOf(ui, "noticeVersionLine"), QStringLiteral("最新版本：V0.2.0（当前：V0.1.7）"));
        ui.click(ui.item(QStringLiteral("noticeUpdateButton")));
        QVERIFY(ui.app.updateBusy());
        QTRY_VERIFY(!later->isVisible());
        QCOMPARE(textOf(ui, "noticeUpdateButton"), QStringLiteral("正在下载…"));
        QTest::keyClick(ui.window, Qt::Key_Escape);
        QVERIFY(ui.item(QStringLiteral("noticeUpdateButton")));
        QVERIFY(ui.app.updateAvailable());
        QTRY_VERIFY_WITH_TIMEOUT(!ui.app.updateBusy(), 10000);
        pressAgainAfterAcceptance(ui, ui.item(QStringLiteral("noticeUpdateButton")));
    }

    // A failed download: the error in red, and the dialog closes again; the close withdraws the offer.
    void noticeAfterAFailure_data()
    {
        QTest::addColumn<QString>("close");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("稍后提示") << "later";
    }

    void noticeAfterAFailure()
    {
        QFETCH(QString, close);
        manifest(QString(), QStringLiteral("{package}.missing"));
        ShellWindow ui;
        QVERIFY(ui.load());
        QVERIFY(ui.waitItem(QStringLiteral("noticeUpdateButton"), 10000));
        ui.click(ui.item(QStringLiteral("noticeUpdateButton")));
        QQuickItem* error = ui.waitItem(QStringLiteral("noticeError"), 10000);
        QVERIFY(error);
        // Only the prefix is fixed; the cause that follows it may vary.
        QVERIFY(error->property("text").toString().startsWith(QStringLiteral("下载失败：")));
        QCOMPARE(error->property("color").value<QColor>(), QColor(QStringLiteral("#C0392B")));
        QQuickItem* later = ui.waitItem(QStringLiteral("noticeLater"));
        QVERIFY(later);
        if (close == QLatin1String("escape"))
            QTest::keyClick(ui.window, Qt::Key_Escape);
        else
            ui.click(later);
        // The offer and the dialog are waited for separately, as they need not go in the same turn
        // of the event loop.
        QTRY_VERIFY(!ui.app.updateAvailable());
        QTRY_VERIFY(!ui.item(QStringLiteral("noticeUpdateButton")));
        QVERIFY(ui.item(QStringLiteral("loginCard")));
    }
};

// QTEST_MAIN builds a QApplication when Qt Widgets is linked in, and initTestCase() dereferences
// the cast to it.
QTEST_MAIN(TestUpdatePages)
#include "tst_update_pages.moc"
