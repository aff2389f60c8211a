/*
 * Measures what one selection or wall toggle costs while a full window is loaded. Both entry
 * points open a ShellPage, which loads the scene, signs in and waits for the devices page; the
 * customer variant then swaps in a generated fleet and puts part of it on the wall. They end in
 * the same toggleCost loop, which takes the action to time as a callable. Failures before that
 * loop return nothing and leave a text in *error.
 */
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
    // Asking once more counts a condition that came true during the last batch of events, even if
    // the time ran out with it.
    return done();
}

// The real shell window, signed in and on its devices page.
class ShellPage {
public:
    ShellPage(const QString& apiBase, const QString& user)
        : m_load(apiBase, user)
    {
        registerShellQmlTypes();
    }

    bool open(const QString& password, QString* error)
    {
        // The window comes first, so the sign-in and the fleet load run with the scene already in
        // place.
        m_window =
            kvtest::loadShellScene(m_engine, &m_load.app(), &m_theme, QUrl(QStringLiteral("qrc:/KvPc/Main.qml")));
        if (!m_window) {
            *error = QStringLiteral("the shell window did not load");
            return false;
        }
        if (!m_load.signIn(password)) {
            *error = m_load.errorString();
            return false;
        }
        m_load.app().navigate(QStringLiteral("devices"));
        QObject* stack = m_window->findChild<QObject*>(QStringLiteral("pageStack"));
        if (!stack || !spinUntil([&] { return !stack->property("busy").toBool(); }, 10000)) {
            *error = QStringLiteral("the shell page did not come up");
            return false;
        }
        return true;
    }

    AppController& app() { return m_load.app(); }
    DeviceListModel& model() { return m_load.model(); }
    QQuickWindow* window() const { return m_window; }

private:
    // Members are destroyed in reverse order, so the engine goes before the controller and the
    // theme that open() hands to the scene.
    ThemeManager m_theme;
    ShellLoad m_load;
    QQmlApplicationEngine m_engine;
    QQuickWindow* m_window = nullptr;
};

// Per toggle over ids spread over the fleet (every 7919th, a step prime to any fleet size here).
template <typename Toggle>
ToggleCost toggleCost(DeviceListModel& model, int toggles, int runs, Toggle toggle)
{
    const int devices = model.rowCount();
    QStringList ids;
    ids.reserve(toggles);
    for (int i = 0; i < toggles; ++i)
        ids.append(model.idAt(int((qint64(i) * 7919) % devices)));

    qint64 bestCall = std::numeric_limits<qint64>::max(), bestFrame = bestCall;
    for (int run = 0; run < runs; ++run) {
        qint64 call = 0, frame = 0;
        for (const QString& id : std::as_const(ids)) {
            QElapsedTimer timer;
            timer.start();
            toggle(id);
            call += timer.nsecsElapsed();
            // As the event loop would: processEvents alone leaves the deleted delegates of the wall.
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The timer is not restarted, so this includes the call: a 2 ms call followed by 5 ms
            // of events adds 2 to call and 7 to frame.
            frame += timer.nsecsElapsed();
        }
        // The two minima are taken separately and may come from different runs.
        bestCall = std::min(bestCall, call);
        bestFrame = std::min(bestFrame, frame);
    }
    return {double(bestCall) / toggles, double(bestFrame) / toggles};
}

// A customer's fleet of the given size: every device in one of the folders, a tenth lent to another
// account, a tenth lent in from one, names repeating as a fleet's models do.
QList<DeviceRow> customerFleet(int devices, int folders)
{
    QList<DeviceRow> rows;
    rows.reserve(devices);
    for (int i = 0; i < devices; ++i) {
        DeviceRow row;
        row.deviceId = QString::number(2000000 + i);
        row.name = i % 3 ? QStringLiteral("iPhone 13") : QStringLiteral("云手机-%1").arg(i);
        row.room = QStringLiteral("机房%1").arg(i % 4);
        row.status = QStringLiteral("2027-0%1-15 08:00:00").arg(1 + i % 9);
        row.probeSeverity = QStringLiteral("正常");
        row.isShared = i % 10 == 1;
        row.authPeer = i % 10 == 1 ? QStringLiteral("kv-owner") : i % 10 == 2 ? QStringLiteral("kv-friend") : QString();
        // Devices lent in carry folder 0, so the generated folders count from 1. With 4 folders,
        // row 1 is lent in and gets 0, while row 2 is lent out and gets 3. The folder count must
        // be above zero.
        row.folderId = row.isShared ? 0 : 1 + i % folders;
        row.folderLabel =
            row.isShared ? QStringLiteral("常用（未分组）") : QStringLiteral("文件夹 %1").arg(row.folderId);
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace

std::optional<ToggleCost> shellToggleCost(const QString& apiBase, const QString& user, const QString& password,
                                          int toggles, int runs, QString* error)
{
    ShellPage page(apiBase, user);
    if (!page.open(password, error))
        return std::nullopt;
    AppController& app = page.app();
    return toggleCost(page.model(), toggles, runs, [&](const QString& id) { app.toggleSelect(id); });
}

std::optional<ToggleCost> railToggleCost(const QString& apiBase, const QString& user, const QString& password,
                                         int devices, int folders, bool railShown, int toggles, int runs,
                                         QString* error)
{
    ShellPage page(apiBase, user);
    if (!page.open(password, error))
        return std::nullopt;
    QObject* loader = page.window()->findChild<QObject*>(QStringLiteral("personalRailLoader"));
    // Needed in both modes, since the rail is made or left out through this object's active
    // property.
    if (!loader) {
        *error = QStringLiteral("the devices page has no personal rail");
        return std::nullopt;
    }
    loader->setProperty("active", railShown);
    DeviceListModel& model = page.model();
    model.setDevices(customerFleet(devices, folders));
    QObject* rail = page.window()->findChild<QObject*>(QStringLiteral("personalRail"));
    if (railShown && !spinUntil([&] { return rail && rail->property("visible").toBool(); }, 10000)) {
        *error = QStringLiteral("the personal rail did not come up");
        return std::nullopt;
    }
    // A quarter of the fleet on the wall to begin with, as a customer's wall would hold some.
    QStringList quarter;
    for (int r = 0; r < devices; r += 4)
        quarter.append(model.idAt(r));
    model.toggleGroupOnWall(quarter);
    // A condition that never holds turns this into a fixed 200 ms of event handling. Together with
    // the deletion pass below, it keeps leftover setup work out of the first timed toggle.
    spinUntil([] { return false; }, 200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The sample mixes both directions: with 1000 devices the first id is row 0, already on the
    // wall and taken off, and the second is row 919, which goes on.
    return toggleCost(model, toggles, runs, [&](const QString& id) { model.toggleOnWall(id); });
}
