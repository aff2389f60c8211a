#pragma once
// Runs the event loop until a condition holds, checking it whenever a given signal fires. The loop
// leaves only once the handler that fired the signal has returned, so work done in the same handler
// after the signal (a status text set after the model) is inside the measured time.

#include <QEventLoop>
#include <QObject>
#include <QTimer>

template <typename Sender, typename Signal, typename Done>
bool runUntil(const Sender* sender, Signal signal, Done done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    const QMetaObject::Connection watch = QObject::connect(sender, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    loop.exec();
    QObject::disconnect(watch);
    return done();
}
