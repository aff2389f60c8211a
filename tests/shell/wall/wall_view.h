/*
 * Signs a controller in to the simulator, shows the wall page in a window and lets tests work on
 * it through the mouse, the device menu or the models. signIn() fills the device list and show()
 * then creates the view; item lookups, clicks and menu calls go through that view and need show()
 * to have succeeded. Clicks are turned from item or wall coordinates into window coordinates,
 * while the menu helpers call the page's QML functions and read the menu's model directly.
 */
#pragma once
// The device wall page alone in an offscreen view, over a controller signed in to kv-sim, with mouse
// helpers in the wall's own coordinates.

#include "app/AppController.h"
#include "app/qml_setup.h"
#include "core/ThemeManager.h"
#include "quick_items.h"
#include "sim_process.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>

namespace kvtest {

// The visible chip (or other item) showing exactly that text.
inline QQuickItem* findText(QQuickItem* root, const QString& text)
{
    // An invisible item ends the search below it, so text in a closed dialog or a hidden page is
    // not found.
    if (!root || !root->isVisible())
        return nullptr;
    // Matched by class name, because the C++ class behind Qt Quick Controls buttons is not public.
    // The text has to be equal; a part of it is not enough.
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
        return root;
    // Depth first in child order: with two equal texts on the page the first one reached is
    // returned.
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* hit = findText(child, text))
            return hit;
    return nullptr;
}

// The view comes last among the members and so is destroyed first, while the controller and theme,
// whose addresses the page was given, are still alive.
struct WallView {
    ThemeManager theme;
    AppController app;
    std::unique_ptr<QQuickView> view;

    bool signIn(SimProcess& sim, const QString& user, const QString& pass)
    {
        app.setAdvancedOpen(true);
        app.setApiBase(sim.adminBase());
        app.setUsername(user);
        app.login(pass);
        // login() returns before the answer is in. Success is judged by the device list getting
        // rows, so an account without devices also ends in false, after 15 seconds.
        return QTest::qWaitFor([&] { return app.deviceModel()->rowCount() > 0; }, 15000);
    }

    bool show(const QSize& size = QSize(1280, 860))
    {
        view = std::make_unique<QQuickView>();
        // Has to come before setSource(): the page's bindings look these objects up while it
        // loads.
        setShellContextObjects(view->rootContext(), &app, &theme);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/KvPc/DeviceWall.qml")));
        // A page that fails to load leaves no root object; the helpers below would then work on
        // null.
        if (!view->rootObject())
            return false;
        view->resize(size);
        view->show();
        return QTest::qWaitForWindowExposed(view.get());
    }

    QQuickItem* root() const { return view->rootObject(); }
    QQuickItem* item(const QString& name) const { return findItem(root(), name); }
    DeviceListModel* devices() { return app.deviceModel(); }
    DeviceWallModel* wall() { return app.deviceModel()->wall(); }

    // A point given in the wall host's coordinates, in the window.
    QPoint onWall(QPointF p) const { return item(QStringLiteral("wallHost"))->mapToScene(p).toPoint(); }

    void click(QPointF wallPoint, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, mods, onWall(wallPoint));
    }

    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(view.get(), Qt::LeftButton, mods, onWall(from));
        // The pointer gets to the target in two moves: from (0, 0) to (100, 40) it passes (50,
        // 20). The modifiers go with the press and the release, not with the moves.
        const QPointF mid = (from + to) / 2;
        QTest::mouseMove(view.get(), onWall(mid));
        QTest::mouseMove(view.get(), onWall(to));
        QTest::mouseRelease(view.get(), Qt::LeftButton, mods, onWall(to));
    }

    void clickChip(const QString& text)
    {
        QQuickItem* chip = findText(root(), text);
        // Returns from this helper only; the calling test goes on after a failure.
        QVERIFY2(chip, qPrintable(QStringLiteral("no visible chip ") + text));
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier,
                          chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
    }

    QObject* deviceMenu() const { return item(QStringLiteral("deviceMenu")); }

    // Opens the device menu of sbid; its entries, headers as "[caption]".
    QStringList menuEntries(const QString& sbid) const
    {
        // QML functions with untyped parameters take QVariant, so each argument is wrapped as one;
        // otherwise the call would find no matching function.
        QMetaObject::invokeMethod(root(), "openCtxFor", Q_ARG(QVariant, sbid),
                                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(root())), Q_ARG(QVariant, 40),
                                  Q_ARG(QVariant, 40));
        QStringList ids;
        for (const QVariant& row : deviceMenu()->property("model").toList()) {
            const QVariantMap entry = row.toMap();
            // A row with a "header" key is a caption: header "控制" gives "[控制]", while a row with
            // id "home" gives "home".
            ids << (entry.contains(QStringLiteral("header"))
                        ? QStringLiteral("[") + entry.value(QStringLiteral("header")).toString() + QStringLiteral("]")
                        : entry.value(QStringLiteral("id")).toString());
        }
        return ids;
    }

    // The entry of the menu just opened with that id.
    QVariantMap menuEntry(const QString& id) const
    {
        // Reads the menu as it stands, so menuEntries() has to come first. An unknown id gives an
        // empty map.
        for (const QVariant& row : deviceMenu()->property("model").toList())
            if (row.toMap().value(QStringLiteral("id")).toString() == id)
                return row.toMap();
        return {};
    }

    void chooseMenu(const QString& sbid, const QString& entry) const
    {
        // Called to open the menu for sbid; the returned list is dropped. Whether it contains the
        // entry is not checked here.
        menuEntries(sbid);
        // As a tap on the entry does: the choice, then the menu closes.
        QMetaObject::invokeMethod(deviceMenu(), "activated", Q_ARG(QString, entry));
        QMetaObject::invokeMethod(deviceMenu(), "close");
    }

    int cellW() const { return root()->property("wallCellW").toInt(); }
    int cellH() const { return root()->property("wallCellH").toInt(); }
    // Whole cells that fit across the grid, at least one: a width of 1000 with cells of 240 gives
    // 4.
    int columns() const { return std::max(1, int(item(QStringLiteral("wallGrid"))->width()) / cellW()); }
    QString idAt(int index) { return wall()->idAt(index); }
};

}  // namespace kvtest
