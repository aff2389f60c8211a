// DeviceThumb, the picture area of a tile, in a real window: the placeholder's texts and sizes, a live
// stream from kv-sim, the maintenance hold (placeholder, not the last frame) and a probe-confirmed
// device that never shows a still.
#include "app/AppController.h"
#include "app/qml_setup.h"
#include "core/ThemeManager.h"
#include "core/data_paths.h"
#include "thumb_sim.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

using kvtest::ThumbSim;

namespace {

// The tile sits at the window's origin, so that cornerPixel() reads a point inside it, and the
// white window differs from the dark placeholder. The width of 150 enters the logo size expected
// in placeholder().
const QByteArray kScene = R"(
import QtQuick
Window {
    width: 720; height: 420; visible: true
    color: "white"
    DeviceThumb { objectName: "tile"; x: 0; y: 0; width: 150; height: 200 }
}
)";

// Holds for the dark theme only, which initTestCase() sets before a scene is loaded.
const QColor kDarkPlaceholder(0x16, 0x1B, 0x24);

// Hidden items are found as well, because the tests also check parts that must not be visible. The
// result is null when no item has the name.
QQuickItem* child(QQuickItem* root, const QString& name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem* c : root->childItems())
        if (QQuickItem* hit = child(c, name))
            return hit;
    return nullptr;
}

}  // namespace

class TestDeviceThumb : public QObject {
    Q_OBJECT

    ThumbSim thumbs;
    // theme and app are declared before the engine, so the engine and its bindings are destroyed
    // first and never outlive the objects they refer to.
    ThemeManager theme;
    std::unique_ptr<AppController> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Both pointers lead into the engine's scene and are valid only from loadScene() until the
    // engine is reset.
    QQuickWindow* window = nullptr;
    QQuickItem* tile = nullptr;

    QQuickItem* part(const QString& name) { return child(tile, name); }
    QColor cornerPixel() { return window->grabWindow().pixelColor(3, 3); }

    bool loadScene(bool signIn)
    {
        // The old engine goes before the controller is replaced, since its scene still refers to
        // the old one.
        engine.reset();
        app = std::make_unique<AppController>();
        if (signIn) {
            app->setAdvancedOpen(true);
            app->setApiBase(thumbs.sim.adminBase());
            app->setUsername(QStringLiteral("alice"));
            app->login(QStringLiteral("cust-pw"));
            // The tests take ids from the device model by row, so the scene is loaded only after
            // the list has arrived and the thumb revision has moved.
            if (!QTest::qWaitFor([&] { return app->deviceModel()->rowCount() > 0 && app->thumbRev() > 0; }, 10000))
                return false;
        }
        engine = std::make_unique<QQmlApplicationEngine>();
        setShellContextObjects(engine->rootContext(), app.get(), &theme);
        // The URL names no real file. It places the scene in qrc:/KvPc, from where DeviceThumb
        // resolves without an import.
        engine->loadData(kScene, QUrl(QStringLiteral("qrc:/KvPc/ThumbScene.qml")));
        // loadData() returns nothing; errors in the QML show as an empty list of root objects.
        if (engine->rootObjects().isEmpty())
            return false;
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        tile = child(window->contentItem(), QStringLiteral("tile"));
        return tile && QTest::qWaitForWindowExposed(window);
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        theme.setMode(QStringLiteral("dark"));
        QVERIFY2(thumbs.start(), qPrintable(thumbs.sim.errorString()));
    }

    void init()
    {
        // Each scene gets a new AppController, which must not start from settings stored by the
        // test before.
        QFile::remove(settingsFilePath());
        QVERIFY(thumbs.sim.reset());
        QVERIFY(thumbs.setGateway({}));
    }

    void cleanup()
    {
        // Scene first, then the controller it is bound to.
        engine.reset();
        app.reset();
    }

    void placeholder_data()
    {
        QTest::addColumn<QString>("probe");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");  // empty: no second line
        QTest::addColumn<qreal>("logoShare");
        QTest::addColumn<int>("spacing");
        QTest::newRow("no picture, tall") << "" << 200 << "暂无画面"
                                          << "设备未输出画面，可能正在启动中。" << 0.28 << 8;
        // The blanks around the word are intended: the severity has to be recognised in spite of
        // them.
        QTest::newRow("probe 严重") << " 严重 " << 200 << "维护中"
                                    << "设备维护中，请联系客服。" << 0.28 << 8;
        QTest::newRow("under 110 high") << "掉线" << 100 << "维护中"
                                        << "设备维护中，请联系客服。" << 0.32 << 4;
        // Below 96 the hint goes, while the smaller spacing and the larger logo share already
        // apply below 110, as in the row above.
        QTest::newRow("under 96 high") << "" << 90 << "暂无画面"
                                       << "" << 0.32 << 4;
        QTest::newRow("other severity") << "轻微" << 200 << "暂无画面"
                                        << "设备未输出画面，可能正在启动中。" << 0.28 << 8;
    }

    void placeholder()
    {
        QFETCH(QString, probe);
        QFETCH(int, height);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        QFETCH(qreal, logoShare);
        QFETCH(int, spacing);
        QVERIFY(loadScene(false));
        tile->setProperty("sbid", QStringLiteral("1001"));
        tile->setProperty("probeSeverity", probe);
        tile->setHeight(height);
        QVERIFY(part(QStringLiteral("thumbPlaceholder"))->isVisible());
        QCOMPARE(part(QStringLiteral("thumbTitle"))->property("text").toString(), title);
        QQuickItem* hintText = part(QStringLiteral("thumbHint"));
        QCOMPARE(hintText->isVisible(), !hint.isEmpty());
        if (!hint.isEmpty())
            QCOMPARE(hintText->property("text").toString(), hint);
        QCOMPARE(part(QStringLiteral("thumbColumn"))->property("spacing").toInt(), spacing);
        // The logo takes its share of the smaller of width less 16 and height. At height 200 that
        // is 134 * 0.28 = 37.52, at height 100 it is 100 * 0.32 = 32.
        QCOMPARE(part(QStringLiteral("thumbLogo"))->width(), std::min(150.0 - 16, qreal(height)) * logoShare);
        QCOMPARE(cornerPixel(), kDarkPlaceholder);
    }

    // A held device shows the maintenance placeholder, not the last frame its stream had, and its
    // stream is given up.
    void liveThenHeldForMaintenance()
    {
        QVERIFY(thumbs.setGateway({{"ttlSeconds", 22}}));  // renewed 5 s after signing
        QVERIFY(loadScene(true));
        const QString id = app->deviceModel()->idAt(0);
        tile->setProperty("sbid", id);
        QQuickItem* stream = part(QStringLiteral("thumbStream"));
        QTRY_VERIFY_WITH_TIMEOUT(stream->property("hasFrame").toBool(), 10000);
        QTRY_VERIFY(!part(QStringLiteral("thumbPlaceholder"))->isVisible());
        QCOMPARE(stream->opacity(), 1.0);
        QVERIFY(cornerPixel() != kDarkPlaceholder);

        // Added only once the stream is live, so the first signing succeeds and the renewal is the
        // one refused. With renewal 5 s after signing, the 12 s below leave room for it.
        QVERIFY(thumbs.sim.addFault({{"route", "client/thumb.sign"}, {"code", 500}, {"msg", "设备维护中"}}));
        QTRY_VERIFY_WITH_TIMEOUT(app->privacyHeld(id), 12000);
        QVERIFY(part(QStringLiteral("thumbPlaceholder"))->isVisible());
        QCOMPARE(part(QStringLiteral("thumbTitle"))->property("text").toString(), QStringLiteral("维护中"));
        QCOMPARE(part(QStringLiteral("thumbHint"))->property("text").toString(), QStringLiteral("运维维护中，请稍候"));
        // The stream item still exists and had a frame, so it has to be fully transparent for the
        // placeholder to be seen alone.
        QCOMPARE(stream->opacity(), 0.0);
        QVERIFY(!stream->property("active").toBool());
        // Polled, because the repaint and the closing of the connection at the simulator come some
        // time after the state changes.
        QTRY_COMPARE(cornerPixel(), kDarkPlaceholder);
        QTRY_COMPARE(thumbs.openStreams(id), 0);
    }

    void probeConfirmedNeverShowsStill()
    {
        QVERIFY(thumbs.setGateway({{"stallAfter", 0}}));  // streams that never send a part
        QVERIFY(loadScene(true));
        const QString id = app->deviceModel()->idAt(1);
        // Set before the id, so that the tile never has a device without its severity and cannot
        // show a still in between.
        tile->setProperty("probeSeverity", QStringLiteral("严重"));
        tile->setProperty("sbid", id);
        // Past the 800 ms still delay the still is fetched and ready, yet stays hidden.
        QTRY_VERIFY_WITH_TIMEOUT(thumbs.served(id, QStringLiteral("still"), 200) >= 1, 10000);
        QQuickItem* still = part(QStringLiteral("thumbStill"));
        QTRY_COMPARE(still->property("status").toInt(), 1);  // Image.Ready
        // The image is ready at this point, so it is hidden because of the severity and not for
        // want of a picture.
        QVERIFY(!still->isVisible());
        QVERIFY(part(QStringLiteral("thumbPlaceholder"))->isVisible());
        QCOMPARE(part(QStringLiteral("thumbTitle"))->property("text").toString(), QStringLiteral("维护中"));
    }
};

QTEST_MAIN(TestDeviceThumb)
#include "tst_device_thumb.moc"
