#pragma once
// The real shell window for a test: ThemeManager, AppController and the embedded Main.qml, built as
// the program builds them, on the offscreen platform; plus item lookup and clicks by object name.

#include "app/AppController.h"
#include "core/ThemeManager.h"
#include "quick_items.h"
#include "shell_scene.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace kvtest {

struct ShellWindow {
    // Construction order is the program's: the theme first, then the controller, then the engine.
    ThemeManager theme;
    AppController app;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    bool load()
    {
        window = loadShellScene(engine, &app, &theme, QUrl(QStringLiteral("qrc:/KvPc/Main.qml")));
        return window && QTest::qWaitForWindowExposed(window);
    }

    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }

    // Waits until a visible item of that name exists (pages are created on demand).
    QQuickItem* waitItem(const QString& name, int timeoutMs = 5000) const
    {
        QQuickItem* found = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                found = item(name);
                return found && found->isVisible();
            },
            timeoutMs);
        return shown ? found : nullptr;
    }

    QPoint centreOf(QQuickItem* it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }

    void click(QQuickItem* it) const { QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(it)); }
    void clickAt(QQuickItem* it, QPointF local) const
    {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, it->mapToScene(local).toPoint());
    }

    // The colour of one window pixel, from a fresh grab.
    QColor pixel(QPoint at) const { return window->grabWindow().pixelColor(at); }
};

}  // namespace kvtest
