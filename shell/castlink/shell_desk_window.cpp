/*
 * Registers the shell's Qt windows with the desktop on demand and keeps title and visibility in
 * step until each is destroyed. A map from window to handle lets repeated requests return the
 * first handle.
 */
#include "castlink/shell_desk_window.h"

#include "castlink/shell_cast_filter.h"

#include <QGuiApplication>
#include <QHash>
#include <QWindow>

namespace {

QHash<QWindow*, kv::desk::Handle>& registered()
{
    static QHash<QWindow*, kv::desk::Handle> windows;
    return windows;
}

std::int64_t takeCopyData(const kv::desk::CopyData& data)
{
    // Looked up for each message, so a filter installed or removed after the window was registered
    // still takes effect.
    const ShellCastFilter* filter = ShellCastFilter::installed();
    return filter && filter->filterCopyData(data) ? 1 : 0;
}

}  // namespace

void raiseShellWindows()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // Hidden windows stay hidden; a raise request does not show them.
        if (!window || !window->isVisible())
            continue;
        window->raise();
        window->requestActivate();
    }
}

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
    kv::desk::WindowCallbacks callbacks;
    callbacks.copyData = takeCopyData;
    callbacks.raise = [](const kv::desk::RaiseRequest&) { raiseShellWindows(); };
    // A failed registration is not stored, so the next request for the handle tries again.
    const kv::desk::Handle handle = kv::desk::registerWindow(spec, std::move(callbacks));
    if (!handle)
        return 0;
    registered().insert(window, handle);
    QObject::connect(window, &QWindow::windowTitleChanged, window,
                     [handle](const QString& title) { kv::desk::setTitle(handle, title.toStdString()); });
    QObject::connect(window, &QWindow::visibleChanged, window,
                     [handle](bool visible) { kv::desk::setVisible(handle, visible); });
    // By the time destroyed is emitted the QWindow part is gone; the pointer serves only as a map
    // key here and must not be used to call the window.
    QObject::connect(window, &QObject::destroyed, [window, handle] {
        registered().remove(window);
        kv::desk::unregisterWindow(handle);
    });
    return handle;
}
