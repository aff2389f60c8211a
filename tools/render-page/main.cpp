// kv-render-page: renders one page of the shell to a PNG on the offscreen platform, in either look,
// optionally after signing in. The shell's own objects do the work: ThemeManager, AppController and
// the embedded Main.qml, exactly as the program builds them.
#include "app/AppController.h"
#include "app/qml_setup.h"
#include "core/ThemeManager.h"
#include "core/app_identity.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <optional>

namespace {

// These names serve three purposes: the help text, the check of --page, and the argument passed
// unchanged to the controller's navigate(). A name added here must therefore be one that
// navigate() knows.
const QStringList kAppPages = {QStringLiteral("home"),     QStringLiteral("devices"), QStringLiteral("settings"),
                               QStringLiteral("commerce"), QStringLiteral("buy"),     QStringLiteral("renew"),
                               QStringLiteral("redeem")};

// The device wall on its own, on the page backdrop, in a window of its own. It is read relative to the
// module's folder so that the module's documents resolve by name.
const char kWallFrame[] = R"(
import QtQuick
Window {
    visible: true
    color: Theme.pageBg
    DuneBackdrop {}
    DeviceWall {
        anchors.fill: parent
        anchors.margins: Theme.pagePad
    }
}
)";

// Returns the exit code as well, so main() can report an error and leave in one statement.
int fail(const QString& message)
{
    QTextStream(stderr) << "kv-render-page: " << message << "\n";
    return 1;
}

std::optional<QSize> parseSize(const QString& text)
{
    // At most five digits a side means toInt() cannot overflow. The form alone is not enough:
    // 99999x800 matches it and is turned away by the range check below, while 320x240 and
    // 7680x4320 themselves are accepted.
    static const QRegularExpression form(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QSize size(m.captured(1).toInt(), m.captured(2).toInt());
    if (size.width() < 320 || size.height() < 240 || size.width() > 7680 || size.height() > 4320)
        return std::nullopt;
    return size;
}

// Runs the event loop until done() holds or the time is up; true when done() held.
template <typename Done>
bool waitUntil(Done done, int timeoutMs)
{
    // done() is called on every tick and again before and after the loop, so it must be cheap and
    // give a meaningful answer each time. The loop and timers are local, so no tick can arrive
    // after the return.
    QEventLoop loop;
    QTimer poll;
    QTimer deadline;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(20);
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    // A condition that already holds skips the loop and costs no waiting.
    if (!done())
        loop.exec();
    // Asked once more rather than remembering which timer fired, so a condition met just as the
    // deadline passes still counts.
    return done();
}

void pause(int ms)
{
    // A nested event loop, not a sleep: timers, animations and network replies go on being handled
    // during the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Parsed before the application exists so that the data folder is fixed before anything reads it.
    QStringList rawArgs;
    for (int i = 0; i < argc; ++i)
        rawArgs << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a page of the Vantorin shell to a PNG."));
    parser.addHelpOption();
    const QCommandLineOption pageOption(
        QStringLiteral("page"),
        QStringLiteral("login, terms, privacy, a page of the signed-in shell (") + kAppPages.join(QStringLiteral(", "))
            + QStringLiteral("), menu (the account menu open), wall (the device wall alone), ")
            + QStringLiteral("update (the forced-update page) or notice (the update dialog)"),
        QStringLiteral("page"), QStringLiteral("login"));
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("dark or light"),
                                         QStringLiteral("theme"), QStringLiteral("dark"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("PNG file to write"),
                                       QStringLiteral("file"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("window size WxH"),
                                        QStringLiteral("size"), QStringLiteral("1280x800"));
    const QCommandLineOption apiOption(QStringLiteral("api"), QStringLiteral("API base to sign in against"),
                                       QStringLiteral("url"));
    const QCommandLineOption userOption(QStringLiteral("user"), QStringLiteral("account to sign in with"),
                                        QStringLiteral("user"));
    const QCommandLineOption passOption(QStringLiteral("pass"), QStringLiteral("password to sign in with"),
                                        QStringLiteral("pass"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("data folder to use (default: a fresh temporary one)"),
                                        QStringLiteral("dir"));
    const QCommandLineOption settleOption(QStringLiteral("settle"),
                                          QStringLiteral("milliseconds to let the page settle before the grab"),
                                          QStringLiteral("ms"), QStringLiteral("800"));
    const QCommandLineOption manifestOption(
        QStringLiteral("manifest"),
        QStringLiteral("update manifest URL (the notice page needs one that offers an update)"), QStringLiteral("url"));
    const QCommandLineOption orderOption(QStringLiteral("order"),
                                         QStringLiteral("plan to order (one device, Alipay) before the grab, to show "
                                                        "its payment code"),
                                         QStringLiteral("pid"));
    parser.addOptions({pageOption, themeOption, outOption, sizeOption, apiOption, userOption, passOption, dataOption,
                       settleOption, manifestOption, orderOption});
    if (!parser.parse(rawArgs))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }

    const QString page = parser.value(pageOption).trimmed().toLower();
    const bool legalPage = page == QLatin1String("terms") || page == QLatin1String("privacy");
    const bool wallPage = page == QLatin1String("wall");
    const bool menuPage = page == QLatin1String("menu");
    const bool updatePage = page == QLatin1String("update");
    const bool noticePage = page == QLatin1String("notice");
    const bool appPage = kAppPages.contains(page) || wallPage || menuPage;
    if (page != QLatin1String("login") && !legalPage && !appPage && !updatePage && !noticePage)
        return fail(QStringLiteral("unknown page \"%1\"").arg(page));
    const QString themeName = parser.value(themeOption).trimmed().toLower();
    if (themeName != QLatin1String("dark") && themeName != QLatin1String("light"))
        return fail(QStringLiteral("--theme takes dark or light"));
    const QString outPath = parser.value(outOption);
    if (outPath.isEmpty())
        return fail(QStringLiteral("--out is required"));
    const std::optional<QSize> size = parseSize(parser.value(sizeOption));
    if (!size)
        return fail(QStringLiteral("--size takes WxH between 320x240 and 7680x4320"));
    bool settleOk = false;
    const int settleMs = parser.value(settleOption).toInt(&settleOk);
    if (!settleOk || settleMs < 0 || settleMs > 60000)
        return fail(QStringLiteral("--settle takes 0 to 60000 milliseconds"));
    const bool signIn = parser.isSet(apiOption) || parser.isSet(userOption) || parser.isSet(passOption);
    if (signIn && !(parser.isSet(apiOption) && parser.isSet(userOption) && parser.isSet(passOption)))
        return fail(QStringLiteral("signing in takes --api, --user and --pass together"));
    if (appPage && !signIn)
        return fail(QStringLiteral("the page \"%1\" needs a signed-in shell: give --api, --user and --pass").arg(page));
    if (page == QLatin1String("login") && signIn)
        return fail(QStringLiteral("the login page is shown only while signed out"));
    if (noticePage && !parser.isSet(manifestOption))
        return fail(QStringLiteral("the page \"notice\" needs --manifest with a URL that offers an update"));
    // The shell's own update check at start: the given manifest, else none that answers.
    qputenv("KV_PC_MANIFEST_URL",
            parser.isSet(manifestOption) ? parser.value(manifestOption).toLocal8Bit()
                                         : QByteArrayLiteral("http://127.0.0.1:9/none"));
    if (parser.isSet(orderOption) && !signIn)
        return fail(QStringLiteral("--order needs a signed-in shell: give --api, --user and --pass"));

    QTemporaryDir scratch;
    if (parser.isSet(dataOption)) {
        qputenv("KV_PC_DATA", QDir(parser.value(dataOption)).absolutePath().toLocal8Bit());
    } else {
        if (!scratch.isValid())
            return fail(QStringLiteral("cannot create a temporary data folder"));
        qputenv("KV_PC_DATA", scratch.path().toLocal8Bit());
    }

    QApplication application(argc, argv);
    applyApplicationIdentity(application);

    ThemeManager theme;
    theme.setMode(themeName);
    registerShellQmlTypes();
    AppController controller;

    QQmlApplicationEngine engine;
    setShellContextObjects(engine.rootContext(), &controller, &theme);
    if (wallPage)
        engine.loadData(kWallFrame, QUrl(QStringLiteral("qrc:/KvPc/render-wall.qml")));
    else
        engine.load(QUrl(QStringLiteral("qrc:/KvPc/Main.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return fail(QStringLiteral("the main window could not be created"));
    window->resize(*size);

    // Signed in only once the window exists, as in the shell: the update check's reply may come while
    // the sign-in runs, and the window opens the update notice only on that reply's change.
    if (signIn) {
        controller.setAdvancedOpen(true);
        controller.setApiBase(parser.value(apiOption));
        controller.setUsername(parser.value(userOption));
        controller.login(parser.value(passOption));
        if (!waitUntil([&] { return controller.loggedIn() || !controller.busy(); }, 20000) || !controller.loggedIn()) {
            const QString why = controller.statusText().isEmpty() ? controller.toast() : controller.statusText();
            return fail(QStringLiteral("sign-in failed") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        }
    }

    if (legalPage)
        QMetaObject::invokeMethod(window, "openLegal", Q_ARG(QVariant, page));
    else if (appPage && !wallPage && !menuPage)
        controller.navigate(page);
    if (updatePage)
        controller.enterForcedUpdate(QStringLiteral("0.2.0"), QStringLiteral("0.2.0"),
                                     QStringLiteral("https://updates.example/kv-pc-0.2.0.zip"),
                                     QStringLiteral("修复投屏卡顿，提升多开稳定性。"), QString());
    if (noticePage && !waitUntil([&] { return controller.updateAvailable(); }, 10000))
        return fail(QStringLiteral("the manifest offered no update"));
    if (menuPage) {
        QQuickItem* chip = nullptr;
        waitUntil([&] { return (chip = window->findChild<QQuickItem*>(QStringLiteral("accountChip"))) != nullptr; },
                  5000);
        if (!chip)
            return fail(QStringLiteral("the account chip was not found"));
        QMetaObject::invokeMethod(chip, "clicked");
    }

    if (!waitUntil([&] { return window->isExposed(); }, 5000))
        return fail(QStringLiteral("the window was never shown"));
    if (parser.isSet(orderOption)) {
        controller.placeOrder(parser.value(orderOption), 1, QStringLiteral("alipay"), QString());
        if (!waitUntil([&] { return controller.payQrOpen(); }, 10000))
            return fail(QStringLiteral("the order showed no payment code")
                        + (controller.toast().isEmpty() ? QString() : QStringLiteral(": ") + controller.toast()));
    }
    pause(settleMs);

    const QImage image = window->grabWindow();
    if (image.isNull())
        return fail(QStringLiteral("the window could not be grabbed"));
    if (!image.save(outPath, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(outPath));
    QTextStream(stdout) << outPath << "\n";
    return 0;
}
