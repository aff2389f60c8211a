// Delivery from a Qt event loop: a socket notifier on the desktop's pollable descriptor.
#include "platform/desk/desk.h"

#include "platform/desk/desktop.h"
#include "platform/desk/log.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

namespace kv::desk {

void attachEventLoop()
{
    detail::Desktop* desk = detail::desktop();
    QCoreApplication* application = QCoreApplication::instance();
    if (!desk)
        return;
    if (!application || application->thread() != QThread::currentThread()) {
        qCCritical(lcDesk) << "attachEventLoop needs the application's thread";
        return;
    }
    if (!desk->inbox.claimDeliveryThread())
        return;
    static QSocketNotifier* notifier = nullptr;
    if (notifier)
        return;
    // Owned by the application, so it goes away with the event loop it belongs to.
    notifier = new QSocketNotifier(desk->inbox.pollFd(), QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { dispatchPending(); });
    QObject::connect(notifier, &QObject::destroyed, [] { notifier = nullptr; });
}

}  // namespace kv::desk
