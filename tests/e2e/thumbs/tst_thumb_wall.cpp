// Twenty device tiles live at once: a signed-in controller against kv-sim, the tiles of the shell's
// QML module in a real window, pictures from the thumbnail gateway that keep changing, and all
// twenty streams open together on the one gateway host.
#include "app/AppController.h"
#include "app/qml_setup.h"
#include "core/ThemeManager.h"
#include "core/data_paths.h"
#include "devices/mjpeg_thumb_item.h"
#include "quick_items.h"
#include "shell_scene.h"
#include "sim_process.h"
#include "thumb_wall_scene.h"

#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using kvtest::SimProcess;

namespace {

constexpr int kTiles = kvtest::kThumbWallTiles;

const QColor kDarkPlaceholder(0x16, 0x1B, 0x24);

}  // namespace

class TestThumbWall : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 30}};

    int openStreams() const
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(sim.adminPort());
        int total = 0;
        for (const QJsonValue& n : SimProcess::get(url).json.value(QStringLiteral("data")).toObject()
                                       .value(QStringLiteral("open")).toObject())
            total += n.toInt();
        return total;
    }

private slots:
    void initTestCase()
    {
        registerShellQmlTypes();
        QFile::remove(settingsFilePath());
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void twentyLiveTiles()
    {
        ThemeManager theme;
        theme.setMode(QStringLiteral("dark"));
        AppController app;
        app.setAdvancedOpen(true);
        app.setApiBase(sim.adminBase());
        app.setUsername(QStringLiteral("ops"));
        app.login(QStringLiteral("staff-pw"));
        QTRY_VERIFY_WITH_TIMEOUT(app.loggedIn() && app.deviceModel()->rowCount() >= kTiles, 10000);
        QStringList ids;
        for (int i = 0; i < kTiles; ++i)
            ids << app.deviceModel()->idAt(i);

        QQmlApplicationEngine engine;
        QQuickWindow* window = kvtest::loadShellScene(engine, &app, &theme,
                                                      QUrl(QStringLiteral("qrc:/KvPc/ThumbWallScene.qml")),
                                                      kvtest::kThumbWallScene);
        QVERIFY(window);
        window->setProperty("ids", ids);
        QVERIFY(QTest::qWaitForWindowExposed(window));

        QList<MjpegThumbItem*> streams;
        for (int i = 0; i < kTiles; ++i) {
            QQuickItem* tile = kvtest::findItem(window->contentItem(), QStringLiteral("tile%1").arg(i));
            QVERIFY(tile);
            streams << tile->findChild<MjpegThumbItem*>();
            QVERIFY(streams.last());
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(streams.begin(), streams.end(), [](auto* s) { return s->hasFrame(); }),
                                 20000);
        QCOMPARE(openStreams(), kTiles);

        // Every tile shows a picture, not its placeholder, and each picture moves on.
        QList<QRect> areas;
        for (MjpegThumbItem* s : streams)
            areas << s->mapRectToScene(s->boundingRect()).toRect();
        const QImage first = window->grabWindow();
        for (const QRect& area : areas)
            QVERIFY(first.pixelColor(area.topLeft() + QPoint(3, 3)) != kDarkPlaceholder);
        QList<bool> moved(kTiles, false);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            const QImage now = window->grabWindow();
            for (int i = 0; i < kTiles; ++i)
                moved[i] = moved[i] || now.copy(areas[i]) != first.copy(areas[i]);
            return !moved.contains(false);
        }(), 10000);
        QCOMPARE(openStreams(), kTiles);
    }
};

QTEST_MAIN(TestThumbWall)
#include "tst_thumb_wall.moc"
