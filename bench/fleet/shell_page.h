#pragma once
// The real shell window (Main.qml with every page the shell keeps), signed in through its login and
// shown on the devices page, as a user has it after signing in.

#include "core/ThemeManager.h"
#include "shell_load.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

// Runs events until done() holds or the time is up.
template <typename Done>
bool spinUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// What the event loop does after a call: the posted work (Qt.callLater, layout, painting) and the
// deletions of delegates that processEvents alone leaves.
void runPostedWork();

class ShellPage {
public:
    ShellPage(const QString& apiBase, const QString& user);

    bool open(const QString& password, QString* error);

    AppController& app() { return m_load.app(); }
    DeviceListModel& model() { return m_load.model(); }
    QQuickWindow* window() const { return m_window; }

private:
    ThemeManager m_theme;
    ShellLoad m_load;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};
