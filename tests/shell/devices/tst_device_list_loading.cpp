// The paged device-list load against kv-sim: a reply that is not a list of devices, on the first or a
// later page, is a failure that leaves the shown fleet and its flags as they were.
#include "app/AppController.h"
#include "devices/device_list_model.h"
#include "sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using kvtest::SimProcess;

class TestDeviceListLoading : public QObject {
    Q_OBJECT

    // More than one page of 200, so that a later page can fail.
    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 450}};
    std::unique_ptr<AppController> app;

    static constexpr const char* kRoute = "ops.device.list.json";

    bool refreshAndWait()
    {
        app->refreshDevices();
        return QTest::qWaitFor([&] { return !app->busy(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        app = std::make_unique<AppController>();
        app->setAdvancedOpen(true);
        app->setApiBase(sim.adminBase());
        app->setUsername(QStringLiteral("ops"));
        app->login(QStringLiteral("staff-pw"));
        QTRY_COMPARE_WITH_TIMEOUT(app->statusText(), QStringLiteral("450 台设备"), 15000);
    }
    void init() { sim.reset(); }

    void replyWithoutAListFails_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<bool>("laterPage");
        const QList<std::pair<const char*, QJsonValue>> kinds{{"null", QJsonValue(QJsonValue::Null)},
                                                              {"object", QJsonObject{{QStringLiteral("total"), 3}}},
                                                              {"string", QStringLiteral("[]")},
                                                              {"number", 0}};
        for (const auto& [name, data] : kinds) {
            QTest::addRow("first page, %s", name) << data << false;
            QTest::addRow("later page, %s", name) << data << true;
        }
    }
    void replyWithoutAListFails()
    {
        QFETCH(QJsonValue, data);
        QFETCH(bool, laterPage);
        DeviceListModel* model = app->deviceModel();
        const QString onWall = model->idAt(3), open = model->idAt(7);
        model->setOnWall(onWall, true);
        model->setCastOpen(open, true);

        const QJsonObject fault{
            {QStringLiteral("route"), kRoute}, {QStringLiteral("data"), data}, {QStringLiteral("times"), 1}};
        if (laterPage) {
            // The first page waits until the fault for the next one is in place.
            QVERIFY(sim.addFault(
                {{QStringLiteral("route"), kRoute}, {QStringLiteral("delayMs"), 400}, {QStringLiteral("times"), 1}}));
            app->refreshDevices();
            QTRY_COMPARE_WITH_TIMEOUT(sim.requests(QString::fromLatin1(kRoute)).size(), 1, 5000);
            QVERIFY(sim.addFault(fault));
            QVERIFY(QTest::qWaitFor([&] { return !app->busy(); }, 10000));
            QCOMPARE(sim.requests(QString::fromLatin1(kRoute)).size(), 2);
        } else {
            QVERIFY(sim.addFault(fault));
            QVERIFY(refreshAndWait());
        }

        QCOMPARE(app->statusText(), QStringLiteral("加载失败"));
        QCOMPARE(model->rowCount(), 450);
        QVERIFY(model->isOnWall(onWall));
        QVERIFY(model->rowAt(model->indexOfId(open)).castOpen);

        // The next good load shows the whole fleet again, flags kept by id.
        QVERIFY(refreshAndWait());
        QCOMPARE(app->statusText(), QStringLiteral("450 台设备"));
        QVERIFY(model->isOnWall(onWall));
        model->setOnWall(onWall, false);
        model->setCastOpen(open, false);
    }
};

QTEST_MAIN(TestDeviceListLoading)
#include "tst_device_list_loading.moc"
