#include "app/AppController.h"
#include "app/qml_setup.h"
#include "core/ThemeManager.h"
#include "core/app_identity.h"
#include "core/command_line_start.h"
#include "core/data_paths.h"
#include "core/startup_log.h"
#include "platform/desk/desk.h"
#include "platform/sys/stop_signals.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The password must not stay readable in the process's argument list (ps, /proc/<pid>/cmdline).
void wipePasswordArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // Here the value is the next argument, which is absent when the option comes last.
        if (std::strcmp(argv[i], "--pass") == 0 || std::strcmp(argv[i], "-pass") == 0) {
            if (i + 1 < argc)
                std::memset(argv[i + 1], 0, std::strlen(argv[i + 1]));
        } else if (std::strncmp(argv[i], "--pass=", 7) == 0) {
            // 7 is the length of "--pass="; the option name stays and the value after it is
            // zeroed.
            std::memset(argv[i] + 7, 0, std::strlen(argv[i] + 7));
        }
    }
}

// A session manager, `timeout` or a terminal asking the shell to stop: it leaves as when its window is
// closed, the event loop ends and main's objects go in order (the controller ends its viewers).
void quitOnStopSignal()
{
    std::string error;
    const bool handled = kv::sys::onStopSignal(
        [](int signal) {
            appendStartupLog(QStringLiteral("stop signal %1: closing").arg(signal));
            QCoreApplication::quit();
        },
        &error);
    if (!handled)
        appendStartupLog(QStringLiteral("stop signals not handled: ") + QString::fromStdString(error));
}

int runUserInterface(AppController& controller, ThemeManager& theme)
{
    // Local to this function, so it is destroyed before the controller and theme that main owns
    // and QML refers to.
    QQmlApplicationEngine engine;
    const QString programDir = QCoreApplication::applicationDirPath();
    engine.addImportPath(programDir + QStringLiteral("/qml"));
    engine.addImportPath(programDir);
    // Must precede load(), because the root document's bindings look these objects up while it is
    // being created.
    setShellContextObjects(engine.rootContext(), &controller, &theme);
    QObject::connect(&engine, &QQmlApplicationEngine::warnings, &appendQmlWarnings);
    // A Main.qml beside the program takes precedence over the one built into the resources.
    const QString localRoot = programDir + QStringLiteral("/qml/Main.qml");
    const QUrl rootUrl =
        QFile::exists(localRoot) ? QUrl::fromLocalFile(localRoot) : QUrl(QStringLiteral("qrc:/KvPc/Main.qml"));
    appendStartupLog(QStringLiteral("load ") + rootUrl.toString());
    // Connected before load() so that the signal is not missed. The queued delivery runs the
    // handler inside exec(), where exit() has an event loop to end.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreated, &engine,
        [rootUrl](QObject* object, const QUrl& url) {
            // Ignores reports about any document other than the root.
            if (url != rootUrl)
                return;
            if (object) {
                appendStartupLog(QStringLiteral("OK window created"));
            } else {
                appendStartupLog(QStringLiteral("FAIL objectCreated Main.qml"));
                QCoreApplication::exit(-1);
            }
        },
        Qt::QueuedConnection);
    engine.load(rootUrl);
    // Catches a load that has already failed; entering exec() would leave a process running
    // without a window.
    if (engine.rootObjects().isEmpty()) {
        appendStartupLog(QStringLiteral("FAIL rootObjects empty"));
        return -1;
    }
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    applyApplicationIdentity(app);
    ensureDataDirs();
    if (!openStartupLog())
        std::fputs("cannot open startup.log\n", stderr);
    qInstallMessageHandler(shellMessageHandler);
    appendStartupLog(QStringLiteral("start exe=") + QCoreApplication::applicationFilePath());
    quitOnStopSignal();
    // Messages from viewers to the shell's windows are delivered on this thread. After the log, so
    // that the desktop's warnings reach it.
    kv::desk::attachEventLoop();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vantorin"));
    parser.addHelpOption();
    const QCommandLineOption smokeOption(QStringLiteral("smoke"), QStringLiteral("Headless login+list"));
    const QCommandLineOption demoOption(QStringLiteral("demo"), QStringLiteral("UI demo shell (fake login)"));
    const QCommandLineOption apiOption(QStringLiteral("api"), QStringLiteral("API base"), QStringLiteral("url"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("account"), QStringLiteral("user"));
    const QCommandLineOption passOption(QStringLiteral("pass"), QStringLiteral("password"), QStringLiteral("pass"));
    const QCommandLineOption pageOption(QStringLiteral("page"), QStringLiteral("page after login"),
                                        QStringLiteral("page"));
    const QCommandLineOption openOption(QStringLiteral("open-sbid"), QStringLiteral("open cast after login"),
                                        QStringLiteral("sbid"));
    parser.addOptions({smokeOption, demoOption, apiOption, userOption, passOption, pageOption, openOption});
    parser.process(app);
    wipePasswordArgument(argc, argv);

    StartOptions options;
    options.smoke = parser.isSet(smokeOption);
    options.demo = parser.isSet(demoOption);
    options.hasUser = parser.isSet(userOption);
    options.hasPass = parser.isSet(passOption);
    options.user = parser.value(userOption);
    options.pass = parser.value(passOption);
    options.page = parser.isSet(pageOption) ? parser.value(pageOption) : QStringLiteral("buy");
    options.openSbid = parser.value(openOption).trimmed();

    ThemeManager theme;
    registerShellQmlTypes();

    AppController controller;
    if (parser.isSet(apiOption))
        controller.setApiBase(parser.value(apiOption));
    applyStartOptions(controller, options);
    if (options.smoke)
        return runSmokeCheck(controller, options);
    return runUserInterface(controller, theme);
}
