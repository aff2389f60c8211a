/*
 * Registers the QML types and hands two objects to a context; both calls belong before the loading
 * of QML that uses them.
 */
#include "app/qml_setup.h"

#include "app/AppController.h"
#include "core/ThemeManager.h"
#include "devices/mjpeg_thumb_item.h"

#include <QQmlContext>
#include <qqml.h>

void registerShellQmlTypes()
{
    // A static initialiser runs once, even when several threads call.
    static const bool registered = [] {
        qmlRegisterUncreatableType<DeviceListModel>("KvPc", 1, 0, "DeviceListModel", QStringLiteral("use app.devices"));
        qmlRegisterType<MjpegThumbItem>("KvPc", 1, 0, "MjpegThumb");
        return true;
    }();
    Q_UNUSED(registered);
}

void setShellContextObjects(QQmlContext* context, AppController* app, ThemeManager* theme)
{
    // The context does not take ownership, so the caller keeps both objects alive.
    context->setContextProperty(QStringLiteral("app"), app);
    context->setContextProperty(QStringLiteral("Theme"), theme);
}
