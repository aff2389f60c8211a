// The shared components, each in a real window: line icons, the dark prompt's agreement gate and list
// ids, the context menu's placement and the backdrop's repaint on a theme switch.
#include "app/AppController.h"
#include "core/ThemeManager.h"
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "quick_items.h"
#include "shell_scene.h"

#include <QApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Loaded as if it were a file of the module, so the components resolve by name.
const QByteArray kScene = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 800; height: 600; visible: true
    property var lastAccepted: null
    property bool legalAsked: false
    function openLegal(kind) { legalAsked = true }
    Rectangle { anchors.fill: parent; color: "white" }
    DuneBackdrop { id: backdrop; objectName: "backdrop"; width: 200; height: 200; anchors.fill: undefined; x: 400; y: 0 }
    LineIcon { objectName: "unknownIcon"; name: "no-such-icon"; x: 0; y: 0; width: 48; height: 48; stroke: "#FF0000"; weight: 2 }
    LineIcon { objectName: "homeIcon"; name: "home"; x: 60; y: 0; width: 48; height: 48; stroke: "#FF0000" }
    LineIcon { objectName: "smallIcon"; name: "check"; x: 120; y: 0; width: 12; height: 12; weight: 1.5 }
    DarkPrompt { objectName: "prompt"; onAccepted: (v, s, o, a) => lastAccepted = [v, s, o, a] }
    Item {
        objectName: "menuHost"; anchors.fill: parent
        DarkContextMenu {
            objectName: "menu"
            model: [{ header: "设备" }, { id: "open", text: "打开", icon: "open" }, { sep: true },
                    { id: "hidden", text: "隐藏", visible: false }, { id: "remove", text: "删除", destructive: true }]
        }
    }
}
)";

}  // namespace

// All tests share one scene and run in the order declared, so state passes from one to the next.
// The agreement test needs lastAccepted still null and thus comes before the list test, which
// accepts an entry; each of the two leaves the prompt closed.
class TestComponents : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    std::unique_ptr<AppController> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Set by loadShellScene and not deleted here; don't use it once the engine is reset.
    QQuickWindow* window = nullptr;

    // Searches the tree of visual items, while object() searches QObject children and so also
    // finds objects that aren't items.
    QQuickItem* item(const QString& name) { return kvtest::findItem(window->contentItem(), name); }
    QObject* object(const QString& name) { return window->findChild<QObject*>(name); }

private slots:
    void initTestCase()
    {
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        // Removed before the theme and the controller exist, so neither can start from values an
        // earlier run saved.
        QFile::remove(settingsFilePath());
        theme = std::make_unique<ThemeManager>();
        theme->setMode(QStringLiteral("dark"));
        app = std::make_unique<AppController>();
        engine = std::make_unique<QQmlApplicationEngine>();
        // The scene gets plain pointers to the controller and the theme, which must therefore
        // outlive the engine.
        window = kvtest::loadShellScene(*engine, app.get(), theme.get(),
                                        QUrl(QStringLiteral("qrc:/KvPc/ComponentScene.qml")), kScene);
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase()
    {
        // The engine goes first, since the scene's bindings may still read the controller and the
        // theme while it is taken down.
        engine.reset();
        app.reset();
        theme.reset();
    }

    void lineIconKeepsItsLineWidth()
    {
        // designStroke is the weight converted to the 24-unit box: 1.5 px on a 12 px icon is 1.5 *
        // 24 / 12 = 3, and 2 px on a 48 px icon is 2 * 24 / 48 = 1.
        QCOMPARE(item(QStringLiteral("smallIcon"))->property("designStroke").toReal(), 3.0);
        QCOMPARE(item(QStringLiteral("unknownIcon"))->property("designStroke").toReal(), 1.0);
    }

    void unknownIconIsACentredCircle()
    {
        const QImage shot = window->grabWindow();
        // Radius 6 of the 24 box is 12 px at 48 px: the ring passes there, the centre stays clear.
        auto red = [&](int x, int y) {
            // Wide limits, so that a pixel partly blended with the white behind it by smoothing
            // still counts as red.
            const QColor c = shot.pixelColor(x, y);
            return c.red() > 200 && c.green() < 120 && c.blue() < 120;
        };
        // The icon sits at 0,0, so its centre is 24,24. The 2 px line covers about 11 to 13 px
        // from there, and the three points lie 12 px to the right, left and below.
        QVERIFY(red(24 + 12, 24));
        QVERIFY(red(24 - 12, 24));
        QVERIFY(red(24, 24 + 12));
        QVERIFY(!red(24, 24));
        // 18 px from the centre is outside the ring but still inside the icon, so a larger or
        // filled shape would fail here.
        QVERIFY(!red(24 + 18, 24));
        // A named icon draws something else.
        QImage unknown = shot.copy(0, 0, 48, 48);
        // Cut to the same size as the first piece, since images of different sizes would differ
        // whatever they show.
        QImage home = shot.copy(60, 0, 48, 48);
        QVERIFY(unknown != home);
    }

    void promptAgreementGate()
    {
        QObject* prompt = object(QStringLiteral("prompt"));
        QVERIFY(prompt);
        // Functions written in QML without parameter types take QVariant arguments, so each value
        // is wrapped to match.
        QMetaObject::invokeMethod(prompt, "openAuth", Q_ARG(QVariant, QStringLiteral("授权")),
                                  Q_ARG(QVariant, QString()));
        QTRY_VERIFY(prompt->property("opened").toBool());
        QCOMPARE(prompt->property("secondaryValue").toString(), QStringLiteral("24"));
        QCOMPARE(prompt->property("placeholder").toString(), QStringLiteral("对方登录名 / 手机号"));
        prompt->setProperty("textValue", QStringLiteral("bob"));
        // Created before confirm, because a spy counts only the signals sent after it is attached.
        QSignalSpy toasts(app.get(), &AppController::toastChanged);
        QMetaObject::invokeMethod(prompt, "confirm");
        QCOMPARE(toasts.count(), 1);
        QCOMPARE(app->toast(), QStringLiteral("请先勾选并同意《Vantorin用户协议》"));
        QVERIFY(prompt->property("visible").toBool());
        // Still null, so the refused confirm didn't emit accepted.
        QVERIFY(window->property("lastAccepted").isNull());

        prompt->setProperty("agreeOn", true);
        QMetaObject::invokeMethod(prompt, "confirm");
        const QVariantList got = window->property("lastAccepted").toList();
        // The order is that of the scene's onAccepted handler: text, secondary value, selected
        // list id, agreement. The id is empty because this prompt has no list.
        QCOMPARE(got, QVariantList({QStringLiteral("bob"), QStringLiteral("24"), QString(), true}));
        QTRY_VERIFY(!prompt->property("visible").toBool());
    }

    void promptListIdsAreText()
    {
        QObject* prompt = object(QStringLiteral("prompt"));
        // The ids are numbers here, while the checks below expect them back as text.
        const QVariantList options = {
            QVariantMap{{QStringLiteral("id"), 7}, {QStringLiteral("label"), QStringLiteral("七")}},
            QVariantMap{{QStringLiteral("id"), 9}, {QStringLiteral("label"), QStringLiteral("九")}}};
        // The last argument is an empty variant, meaning no choice is given, and the first option,
        // 7, becomes the selected one.
        QMetaObject::invokeMethod(prompt, "openList", Q_ARG(QVariant, QStringLiteral("分组")),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, options), Q_ARG(QVariant, QVariant()));
        QCOMPARE(prompt->property("selectedId").toString(), QStringLiteral("7"));
        QMetaObject::invokeMethod(prompt, "close");
        QTRY_VERIFY(!prompt->property("visible").toBool());
        // Opened again with 9, the second option, so that falling back to the first would show.
        QMetaObject::invokeMethod(prompt, "openList", Q_ARG(QVariant, QStringLiteral("分组")),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, options), Q_ARG(QVariant, 9));
        QCOMPARE(prompt->property("selectedId").toString(), QStringLiteral("9"));
        QMetaObject::invokeMethod(prompt, "confirm");
        // Index 2 is the selected id in the list that onAccepted stores.
        QCOMPARE(window->property("lastAccepted").toList().at(2).toString(), QStringLiteral("9"));
        QTRY_VERIFY(!prompt->property("visible").toBool());
    }

    void contextMenuStaysInside()
    {
        QQuickItem* menu = item(QStringLiteral("menu"));
        QVERIFY(menu);
        QQuickItem* host = item(QStringLiteral("menuHost"));
        // Only 10 px remain to the right and below, so the menu fits in neither direction and both
        // coordinates have to move.
        QMetaObject::invokeMethod(menu, "openAt", Q_ARG(QVariant, host->width() - 10),
                                  Q_ARG(QVariant, host->height() - 10));
        QVERIFY(menu->isVisible());
        // Header 22 + item 32 + separator 9 + hidden 0 + item 32, plus 12.
        QTRY_COMPARE(menu->height(), 107.0);
        // Horizontally it is pushed back to 4 px from the host's edge: in a host 800 wide its
        // right side is at 796.
        QTRY_COMPARE(menu->x(), host->width() - menu->width() - 4);
        // Vertically it opens upwards from the point: 600 - 10 - 107 = 483. This relies on the
        // height having settled in the check above.
        QCOMPARE(menu->y(), host->height() - 10 - menu->height());

        // The string form is needed because the signal is declared in QML and has no C++ member to
        // point to.
        QSignalSpy activated(menu, SIGNAL(activated(QString)));
        // Far to the left of the menu and above it, so the press must close it without choosing an
        // entry.
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(activated.count(), 0);
    }

    void backdropRepaintsOnThemeSwitch()
    {
        QQuickItem* backdrop = item(QStringLiteral("backdrop"));
        // Five pixels inside the backdrop's corner, which is scene point 405,5 and clear of the
        // icons.
        const QPoint at = backdrop->mapToScene(QPointF(5, 5)).toPoint();
        // Set again so that the test doesn't depend on the mode left by earlier ones.
        theme->setMode(QStringLiteral("dark"));
        // Each retry grabs the window anew, so the check waits for the repaint. Seeing dark first
        // and then light shows that the switch changed the picture.
        QTRY_COMPARE(window->grabWindow().pixelColor(at), QColor("#263445"));
        theme->setMode(QStringLiteral("light"));
        QTRY_COMPARE(window->grabWindow().pixelColor(at), QColor("#F5F2EB"));
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
