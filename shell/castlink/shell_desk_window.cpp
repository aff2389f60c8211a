#include "castlink/shell_desk_window.h"

#include <QHash>
#include <QWindow>

namespace {

QHash<QWindow*, kv::desk::Handle>& registered()
{
    static QHash<QWindow*, kv::desk::Handle> windows;
    return windows;
}

}  // namespace

kv::desk::Handle shellDeskHandle(QWindow* window)
{
    if (!window)
        return 0;
    if (const auto it = registered().constFind(window); it != registered().cend())
        return *it;
    kv::desk::WindowSpec spec;
    spec.className = "KvPcShell";
    spec.title = window->title().toStdString();
    spec.visible = window->isVisible();
    const kv::desk::Handle handle = kv::desk::registerWindow(spec, {});
    if (!handle)
        return 0;
    registered().insert(window, handle);
    QObject::connect(window, &QWindow::windowTitleChanged, window,
                     [handle](const QString& title) { kv::desk::setTitle(handle, title.toStdString()); });
    QObject::connect(window, &QWindow::visibleChanged, window,
                     [handle](bool visible) { kv::desk::setVisible(handle, visible); });
    QObject::connect(window, &QObject::destroyed, [window, handle] {
        registered().remove(window);
        kv::desk::unregisterWindow(handle);
    });
    return handle;
}
