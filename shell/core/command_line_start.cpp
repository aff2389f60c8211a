/*
 * Turns parsed start options into controller calls. The normal start only queues a login for the
 * event loop and returns, while the smoke check runs the loop itself and reads its verdict from
 * the controller's status texts.
 */
#include "core/command_line_start.h"

#include "app/AppController.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void writeStderr(const QString& text)
{
    const QByteArray local = text.toLocal8Bit();
    std::fwrite(local.constData(), 1, local.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void applyStartOptions(AppController& app, const StartOptions& options)
{
    // The demo takes precedence over credentials: no automatic login is prepared.
    if (options.demo) {
        app.demoEnter();
        return;
    }
    // A smoke run signs in by itself, so no second login is prepared for it.
    if (options.smoke || !options.hasUser || !options.hasPass)
        return;
    app.setUsername(options.user);
    const QString page = options.page;
    const QString sbid = options.openSbid;
    // Stays connected: a later logout and new login repeats the page and device steps.
    QObject::connect(&app, &AppController::loggedInChanged, &app, [&app, page, sbid] {
        if (!app.loggedIn())
            return;
        // Both delays count from the login, so the page opens at 300 ms and the device follows at
        // 800 ms.
        QTimer::singleShot(300, &app, [&app, page] { app.navigate(page); });
        if (!sbid.isEmpty())
            QTimer::singleShot(800, &app, [&app, sbid] { app.openCast(sbid); });
    });
    const QString password = options.pass;
    // A zero delay holds the login back until the event loop runs.
    QTimer::singleShot(0, &app, [&app, password] { app.login(password); });
}

int runSmokeCheck(AppController& app, const StartOptions& options)
{
    if (!options.hasUser || !options.hasPass) {
        writeStderr(QStringLiteral("smoke needs --user and --pass\n"));
        return 2;
    }
    // 2 means undecided; the timeout acts only on that value.
    int result = 2;
    QObject::connect(&app, &AppController::statusTextChanged, &app, [&app, &result] {
        const QString text = app.statusText();
        writeStderr(QStringLiteral("[smoke] ") + text + QLatin1Char('\n'));
        // The verdict hangs on the wording of the status text, so rewording those messages changes
        // this check.
        if (text.contains(QStringLiteral("台设备"))) {
            result = 0;
            QCoreApplication::exit(0);
        }
        if (text.contains(QStringLiteral("失败")) || text.contains(QStringLiteral("错误"))) {
            result = 1;
            QCoreApplication::exit(1);
        }
    });
    app.setUsername(options.user);
    app.login(options.pass);
    QTimer::singleShot(20000, &app, [&result] {
        if (result != 2)
            return;
        writeStderr(QStringLiteral("[smoke] timeout\n"));
        QCoreApplication::exit(1);
    });
    const int loop = QCoreApplication::exec();
    // An undecided result gives 1, even if the loop ended with 0.
    return loop == 0 && result == 0 ? 0 : 1;
}
