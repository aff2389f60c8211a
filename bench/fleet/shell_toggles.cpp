#include "shell_toggles.h"

#include "app/qml_setup.h"
#include "bench_clock.h"
#include "core/ThemeManager.h"
#include "shell_load.h"
#include "shell_scene.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace {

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

}  // namespace

std::optional<double> shellToggleCostNs(const QString& apiBase, const QString& user, const QString& password,
                                        int toggles, int runs, QString* error)
{
    registerShellQmlTypes();
    ThemeManager theme;
    ShellLoad load(apiBase, user);
    QQmlApplicationEngine engine;
    QQuickWindow* window =
        kvtest::loadShellScene(engine, &load.app(), &theme, QUrl(QStringLiteral("qrc:/KvPc/Main.qml")));
    if (!window) {
        *error = QStringLiteral("the shell window did not load");
        return std::nullopt;
    }
    if (!load.signIn(password)) {
        *error = load.errorString();
        return std::nullopt;
    }
    AppController& app = load.app();
    app.navigate(QStringLiteral("devices"));
    QObject* stack = window->findChild<QObject*>(QStringLiteral("pageStack"));
    if (!stack || !spinUntil([&] { return !stack->property("busy").toBool(); }, 10000)) {
        *error = QStringLiteral("the shell page did not come up");
        return std::nullopt;
    }
    DeviceListModel& model = load.model();
    const int devices = model.rowCount();
    QStringList ids;
    ids.reserve(toggles);
    for (int i = 0; i < toggles; ++i)
        ids.append(model.idAt(int((qint64(i) * 7919) % devices)));

    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < runs; ++run) {
        qint64 spent = 0;
        for (const QString& id : std::as_const(ids)) {
            spent += elapsedNs([&] { app.toggleSelect(id); });
            QCoreApplication::processEvents();
        }
        best = std::min(best, spent);
    }
    return double(best) / toggles;
}
