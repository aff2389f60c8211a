// The demo session: what demoEnter sets up, the operations that answer locally (a kv-sim listening on
// the demo base records nothing), the ones that reach the demo base and fail with its answer, and how
// logout and a real login end it.
#include "app/AppController.h"
#include "sim_process.h"

#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

class TestDemoSession : public QObject {
    Q_OBJECT

    // On the fixed ports: the demo base is kv-sim's default user port.
    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 12, .fixedPorts = true}};

private slots:
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }
    void init() { sim.reset(); }

    void entersWithSixDevicesAndTheCatalogue()
    {
        AppController app;
        app.demoEnter();
        QVERIFY(app.demoMode());
        QVERIFY(app.loggedIn());
        QCOMPARE(app.role(), QStringLiteral("user"));
        QCOMPARE(app.apiBase(), QStringLiteral("http://127.0.0.1:60002"));
        QCOMPARE(app.username(), QStringLiteral("demo"));
        DeviceListModel* model = app.deviceModel();
        QCOMPARE(model->rowCount(), 6);
        for (int n = 1; n <= 6; ++n) {
            const DeviceRow row = model->rowAt(model->indexOfId(QString::number(5500 + n)));
            QCOMPARE(row.name, QStringLiteral("设备-%1").arg(n));
            QCOMPARE(row.room, QStringLiteral("A01"));
            QCOMPARE(row.status, QStringLiteral("在线"));
        }
        QCOMPARE(app.currentPage(), QStringLiteral("buy"));
        QVERIFY(!app.catalog().isEmpty());
        QCOMPARE(app.statusText(), QStringLiteral("6 台设备 · 演示办理"));
        QCOMPARE(app.commerceHint(), QStringLiteral("演示套餐（购机 / 续费 / 激活码）"));
        QVERIFY(sim.requests().isEmpty());
    }

    void localOperationsSendNothing()
    {
        AppController app;
        app.demoEnter();
        app.refreshDevices();
        QCOMPARE(app.statusText(), QStringLiteral("6 台设备 · 演示"));
        app.refreshStreamConfig();
        QCOMPARE(app.thumbUrl(QStringLiteral("5501")), QString());
        QCOMPARE(app.thumbStillUrl(QStringLiteral("5501")), QString());
        app.loadCatalog();
        QCOMPARE(app.commerceHint(), QStringLiteral("演示套餐（--demo）"));
        const QString pid = app.catalog().first().toMap().value(QStringLiteral("proId")).toString();
        app.refreshQuote(pid, 2);
        QVERIFY(app.quoteAmount() > 0);
        // A count below 1 is one device.
        app.refreshQuote(QStringLiteral("p-iphone-30"), 0);
        QCOMPARE(app.quoteUnit(), 98.0);
        QCOMPARE(app.quoteAmount(), 98.0);
        app.placeOrder(pid, 1, QStringLiteral("alipay"), QString());
        QVERIFY(app.toast().startsWith(QStringLiteral("演示：")));
        app.loadRedeemCards(QStringLiteral("3"));
        QCOMPARE(app.redeemCards(),
                 (QVariantList{QVariantMap{{"cardNo", "DEMO-CARD-001"},
                                           {"proName", "演示月卡"},
                                           {"state", 1},
                                           {"stateLabel", "未使用"},
                                           {"expire", "2099-12-31"}},
                               QVariantMap{{"cardNo", "DEMO-CARD-002"},
                                           {"proName", "演示周卡"},
                                           {"state", 2},
                                           {"stateLabel", "已使用"},
                                           {"expire", "2026-01-01"}}}));
        app.checkRedeemCode(QStringLiteral("CODE-1 code-2"));
        QCOMPARE(app.toast(), QStringLiteral("演示：校验通过（2 张）"));
        QCOMPARE(app.commerceHint(), QStringLiteral("演示：可兑换 · 2 张"));
        app.redeemCode(QStringLiteral("CODE-1"));
        QCOMPARE(app.toast(), QStringLiteral("演示：开卡成功 · 1 张"));
        QCOMPARE(app.commerceHint(), QStringLiteral("演示开卡成功"));
        app.redeemCode(QStringLiteral("CODE-1,CODE-2"), QStringLiteral("5501, ,5502"));
        QCOMPARE(app.toast(), QStringLiteral("演示：续费成功 · 2 台"));
        QCOMPARE(app.commerceHint(), QStringLiteral("演示续费成功"));
        // Unequal counts are refused before the session is asked about.
        app.redeemCode(QStringLiteral("CODE-1,CODE-2"), QStringLiteral("5501"));
        QCOMPARE(app.toast(), QStringLiteral("兑换卡数量和续费机器数不一致"));
        QCOMPARE(app.commerceHint(), QStringLiteral("演示续费成功"));
        QVERIFY(!app.busy());
        // No desk is opened by the demo itself; opened, it greets locally and polls nothing.
        QVERIFY(app.csMessages().isEmpty());
        app.openCsDesk();
        QCOMPARE(app.csMessages().size(), 1);
        QVERIFY(app.csOpen());
        app.sendCsText(QStringLiteral("你好"));
        QCOMPARE(app.csMessages().size(), 2);
        QCoreApplication::processEvents();
        QVERIFY(sim.requests().isEmpty());
    }

    // A device command is not one of them: it goes to the demo base with the sentinel token and fails
    // with the answer it gets (kv-sim routes only "/backend/...").
    void otherOperationsFailAtTheDemoBase()
    {
        AppController app;
        app.demoEnter();
        QSignalSpy toast(&app, &AppController::toastChanged);
        app.runCtrl(QStringLiteral("home"), {QStringLiteral("5501")}, {}, {});
        QVERIFY(toast.wait(5000));
        QCOMPARE(app.toast(), QStringLiteral("接口不存在"));
        const QJsonArray sent = sim.requests();
        QCOMPARE(sent.size(), 1);
        const QJsonObject request = sent.first().toObject();
        QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/home"));
        QCOMPARE(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("token")).toString(),
                 QStringLiteral("mock-value"));
    }

    void enteringAgainKeepsTheSelection()
    {
        AppController app;
        app.demoEnter();
        app.deviceModel()->setSelected(QStringLiteral("5504"), true);
        QSignalSpy demo(&app, &AppController::demoModeChanged);
        QSignalSpy page(&app, &AppController::currentPageChanged);
        app.demoEnter();
        QCOMPARE(demo.size(), 1);
        QCOMPARE(page.size(), 1);
        QCOMPARE(app.deviceModel()->rowCount(), 6);
        QCOMPARE(app.deviceModel()->selectedIds(), QStringList{QStringLiteral("5504")});
    }

    void logoutEndsIt()
    {
        AppController app;
        app.demoEnter();
        app.logout();
        QVERIFY(!app.demoMode());
        QVERIFY(!app.loggedIn());
        QCOMPARE(app.deviceModel()->rowCount(), 0);
        QVERIFY(app.catalog().isEmpty());
        QCOMPARE(app.username(), QStringLiteral("demo"));
        QCOMPARE(app.currentPage(), QStringLiteral("home"));
    }

    // A real login ends the demo first: the real fleet is loaded, and nothing answers from demo data.
    void realLoginEndsIt()
    {
        AppController app;
        app.demoEnter();
        app.setAdvancedOpen(true);
        app.setApiBase(SimProcess::fixedAdminBase());
        app.setUsername(QStringLiteral("ops"));
        app.login(QStringLiteral("staff-pw"));
        QTRY_COMPARE_WITH_TIMEOUT(app.statusText(), QStringLiteral("12 台设备"), 10000);
        QVERIFY(!app.demoMode());
        QCOMPARE(app.role(), QStringLiteral("staff"));
        QCOMPARE(app.deviceModel()->indexOfId(QStringLiteral("5501")), -1);
    }
};

QTEST_MAIN(TestDemoSession)
#include "tst_demo_session.moc"
