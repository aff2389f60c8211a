#pragma once
// A QML scene of the shell's module in an engine, with the program's context objects: "app" (the
// AppController) and "Theme" (the ThemeManager). Needs kvshell.

#include <QByteArray>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QUrl>
#include <qqml.h>

#include "devices/device_list_model.h"
#include "devices/mjpeg_thumb_item.h"

namespace kvtest {

// The C++ types the shell's QML names, registered as the program registers them.
inline void registerShellTypes()
{
    qmlRegisterUncreatableType<DeviceListModel>("KvPc", 1, 0, "DeviceListModel", QStringLiteral("use app.devices"));
    qmlRegisterType<MjpegThumbItem>("KvPc", 1, 0, "MjpegThumb");
}

// Loads url, or data as if it were the file at url (so the module's components resolve by name), and
// returns its window; null when nothing loaded or the root is not a window.
inline QQuickWindow* loadShellScene(QQmlApplicationEngine& engine, QObject* app, QObject* theme, const QUrl& url,
                                    const QByteArray& data = {})
{
    engine.rootContext()->setContextProperty(QStringLiteral("app"), app);
    engine.rootContext()->setContextProperty(QStringLiteral("Theme"), theme);
    if (data.isEmpty())
        engine.load(url);
    else
        engine.loadData(data, url);
    return engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
}

}  // namespace kvtest
