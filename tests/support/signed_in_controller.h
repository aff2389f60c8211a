#pragma once
// A shell controller signed in to a running kv-sim on its free ports (the advanced switch keeps the
// given base), for in-process tests of the shell. Needs kvshell, which the including test links.

#include "app/AppController.h"
#include "sim_process.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace kvtest {

// Signs in as user and waits until ready says so (by default: signed in and no longer busy); nullptr
// when that does not happen within timeoutMs.
inline std::unique_ptr<AppController> signedInController(
    const SimProcess& sim, const QString& user, const QString& pass,
    const std::function<bool(const AppController&)>& ready =
        [](const AppController& app) { return app.loggedIn() && !app.busy(); },
    int timeoutMs = 10000)
{
    auto app = std::make_unique<AppController>();
    app->setAdvancedOpen(true);
    app->setApiBase(sim.adminBase());
    app->setUsername(user);
    app->login(pass);
    if (!QTest::qWaitFor([&] { return ready(*app); }, timeoutMs))
        return nullptr;
    return app;
}

// Runs operation and gives the toast it raises once the controller is no longer busy (a reload the
// operation starts has ended); "(no toast)" when none comes within 10 s.
inline QString toastAfter(AppController& app, const std::function<void()>& operation)
{
    QSignalSpy toast(&app, &AppController::toastChanged);
    operation();
    if (!toast.wait(10000))
        return QStringLiteral("(no toast)");
    QTest::qWaitFor([&] { return !app.busy(); }, 10000);
    return app.toast();
}

}  // namespace kvtest
