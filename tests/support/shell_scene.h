#pragma once
// A QML scene of the shell's module in an engine, with the program's context objects: "app" (the
// AppController) and "Theme" (the ThemeManager). The test registers the module's C++ types itself
// (registerShellQmlTypes, or stand-ins of its own).

#include "app/qml_setup.h"

#include <QByteArray>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QUrl>

namespace kvtest {

// Loads url, or data as if it were the file at url (so the module's components resolve by name), and
// returns its window; null when nothing loaded or the root is not a window.
inline QQuickWindow* loadShellScene(QQmlApplicationEngine& engine, AppController* app, ThemeManager* theme,
                                    const QUrl& url, const QByteArray& data = {})
{
    registerShellQmlTypes();
    setShellContextObjects(engine.rootContext(), app, theme);
    if (data.isEmpty())
        engine.load(url);
    else
        engine.loadData(data, url);
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
}

}  // namespace kvtest
