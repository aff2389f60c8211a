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
#include <QRegularExpression>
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
        for (const QJsonValue& n : SimProcess::get(url)
                                       .json.value(QStringLiteral("data"))
                                       .toObject()
                                       .value(QStringLiteral("open"))
                                       .toObject())
            total += n.toInt();
        return total;
    }

    // Signs in and shows the twenty tiles of the first twenty devices; null on failure.
    QQuickWindow* showWall(AppController& app, ThemeManager& theme, QQmlApplicationEngine& engine)
    {
        app.setAdvancedOpen(true);
        app.setApiBase(sim.adminBase());
        app.setUsername(QStringLiteral("ops"));
        app.login(QStringLiteral("staff-pw"));
        if (!QTest::qWaitFor([&] { return app.loggedIn() && app.deviceModel()->rowCount() >= kTiles; }, 10000))
            return nullptr;
        QStringList ids;
        for (int i = 0; i < kTiles; ++i)
            ids << app.deviceModel()->idAt(i);
        QQuickWindow* window = kvtest::loadShellScene(
            engine, &app, &theme, QUrl(QStringLiteral("qrc:/KvPc/ThumbWallScene.qml")), kvtest::kThumbWallScene);
        if (!window)
            return nullptr;
        window->setProperty("ids", ids);
        return QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

    static QList<MjpegThumbItem*> tileStreams(QQuickWindow* window)
    {
        QList<MjpegThumbItem*> streams;
        for (int i = 0; i < kTiles; ++i)
            if (QQuickItem* tile = kvtest::findItem(window->contentItem(), QStringLiteral("tile%1").arg(i)))
                if (auto* stream = tile->findChild<MjpegThumbItem*>())
                    streams << stream;
        return streams;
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
        QQmlApplicationEngine engine;
        QQuickWindow* window = showWall(app, theme, engine);
        QVERIFY(window);
        const QList<MjpegThumbItem*> streams = tileStreams(window);
        QCOMPARE(streams.size(), kTiles);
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
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage now = window->grabWindow();
                for (int i = 0; i < kTiles; ++i)
                    moved[i] = moved[i] || now.copy(areas[i]) != first.copy(areas[i]);
                return !moved.contains(false);
            }(),
            10000);
        QCOMPARE(openStreams(), kTiles);
    }

    // A gateway that refuses HTTP/2 prior knowledge is streamed from over HTTP/1.1: six connections per
    // host carry six never-ending streams, and the other tiles fall back to their stills. Runs last: the
    // host stays HTTP/1.1 for the rest of the process, and says so once.
    void gatewayWithoutHttp2()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/__sim/thumbs").arg(sim.adminPort());
        QCOMPARE(SimProcess::post(url, R"({"http1Only":true})", "application/json").status, 200);
        ThemeManager theme;
        theme.setMode(QStringLiteral("dark"));
        AppController app;
        QQmlApplicationEngine engine;
        QQuickWindow* window = showWall(app, theme, engine);
        QVERIFY(window);
        const QList<MjpegThumbItem*> streams = tileStreams(window);
        QCOMPARE(streams.size(), kTiles);
        const auto live = [&] {
            return std::count_if(streams.begin(), streams.end(), [](auto* s) { return s->hasFrame(); });
        };
        const auto stills = [&] {
            int shown = 0;
            for (MjpegThumbItem* s : streams) {
                QQuickItem* still = kvtest::findItem(s->parentItem(), QStringLiteral("thumbStill"));
                shown += still && still->isVisible() ? 1 : 0;
            }
            return shown;
        };
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^thumbnail host .* HTTP/1.1 from now on$")));
        QTRY_VERIFY2_WITH_TIMEOUT(live() == 6 && stills() == kTiles - 6,
                                  qPrintable(QStringLiteral("%1 live, %2 stills").arg(live()).arg(stills())), 20000);
        QCOMPARE(openStreams(), 6);
    }
};

QTEST_MAIN(TestThumbWall)
#include "tst_thumb_wall.moc"
