// Real viewers started by the shell's controller (this process, with a window titled as the shell's):
// the apps menu goes to the shell first, which opens its package picker and comes to the front,
// and while window sync is on "清理后台" and a paste reach the shell as "ctrl" and the viewer sends
// nothing itself.
#include "app/AppController.h"
#include "castlink/cast_window_lookup.h"
#include "castlink/shell_desk_window.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kvtest::SimProcess;

namespace {

// Client points of the viewer's chrome at its first size, and its dark menus' items.
const QByteArray kSettingsButton = "chrome 365 111";
const QByteArray kAppsButton = "chrome 365 165";
const QByteArray kPasteButton = "chrome 365 327";

QByteArray menuItem(int index)
{
    return "menu 100 " + QByteArray::number(8 + 40 * index + 20);
}

// The input of a viewer the shell started: a FIFO the test build reads its lines from.
class ViewerInput {
public:
    ViewerInput(const QString& dir, const QString& id) : m_path(dir + "/" + id + ".in")
    {
        ::mkfifo(QFile::encodeName(m_path).constData(), 0600);
    }
    ~ViewerInput()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Waits for the viewer to open its end, then writes the line.
    bool send(const QByteArray& line)
    {
        if (m_fd < 0 && !QTest::qWaitFor([this] { return (m_fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK)) >= 0; }, 20000))
            return false;
        const QByteArray bytes = line + "\n";
        return ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

private:
    QString m_path;
    int m_fd = -1;
};

QByteArray viewerLog(const QString& id)
{
    QFile f(qEnvironmentVariable("KV_PC_DATA") + "/logs/cast-" + id + ".log");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString formValue(const QJsonObject& request, const QString& key)
{
    for (const QJsonValue& pair : request.value("form").toArray())
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    return {};
}

}  // namespace

class TestCastCommandsShell : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}}, .devices = 6, .fixedPorts = true}};
    std::unique_ptr<AppController> app;
    QTemporaryDir inputs;
    QWindow shellWindow;
    QString first, second;

private slots:
    void initTestCase()
    {
        qputenv("KV_TEST_INPUT_DIR", QFile::encodeName(inputs.path()));
        // The shell serves the viewers' copy-data on its event loop.
        kv::desk::attachEventLoop();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        shellWindow.setTitle(QStringLiteral("Vantorin 云机"));
        shellWindow.show();
        app = std::make_unique<AppController>();
        app->setCastExe(QCoreApplication::applicationDirPath() + QStringLiteral("/kv-pc-cast-closable"));
        app->setUsername(QStringLiteral("ops"));
        app->login(QStringLiteral("staff-pw"));
        QTRY_VERIFY_WITH_TIMEOUT(app->statusText().contains(QStringLiteral("台设备")), 15000);
        first = app->deviceModel()->idAt(0);
        second = app->deviceModel()->idAt(1);
    }

    void cleanupTestCase() { app.reset(); }

    void appsMenuOpensTheShellsPickers()
    {
        ViewerInput input(inputs.path(), first);
        app->openCast(first);
        QTRY_VERIFY2_WITH_TIMEOUT(viewerLog(first).contains("notify shell cmd=cast_ready action= taken=1"),
                                  viewerLog(first).constData(), 20000);
        const kv::desk::Handle shell = shellDeskHandle(&shellWindow);
        QSignalSpy picks(app.get(), &AppController::pkgPickRequested);

        struct Entry {
            int item;
            QByteArray cmd;
        };
        for (const Entry& entry : {Entry{0, "pkg_pick"}, Entry{3, "my_apps"}, Entry{1, "run_prompt"}, Entry{2, "uninstall_prompt"}}) {
            const auto raisesBefore = kv::desk::raiseLog().size();
            QVERIFY(input.send(kAppsButton));
            QVERIFY(input.send(menuItem(entry.item)));
            QTRY_VERIFY_WITH_TIMEOUT(viewerLog(first).contains("notify shell cmd=" + entry.cmd + " action= taken=1"), 10000);
            // The shell comes forward for its dialog.
            QTRY_VERIFY_WITH_TIMEOUT(kv::desk::raiseLog().size() > raisesBefore, 10000);
            QCOMPARE(kv::desk::raiseLog().back().window, shell);
        }
        QCOMPARE(picks.size(), 2);
        QCOMPARE(app->pkgShelf(), QStringLiteral("mine"));
        // The viewer opened nothing of its own: no shelf, no clipboard prompt.
        QVERIFY(sim.requests(QStringLiteral("pkgs/list.json")).isEmpty());
        QVERIFY(!viewerLog(first).contains("test box"));
    }

    void syncedActionsGoToTheShell()
    {
        ViewerInput input(inputs.path(), second);
        app->openCast(second);
        QTRY_VERIFY2_WITH_TIMEOUT(viewerLog(second).contains("notify shell cmd=cast_ready action= taken=1"),
                                  viewerLog(second).constData(), 20000);
        app->toggleSync();
        QTRY_VERIFY_WITH_TIMEOUT(viewerLog(second).contains("ms sync local=1") || viewerLog(second).contains("COPYDATA relay on=1"),
                                 20000);
        sim.reset();

        QVERIFY(input.send(kSettingsButton));
        QVERIFY(input.send(menuItem(1)));  // 清理后台
        QTRY_VERIFY_WITH_TIMEOUT(viewerLog(second).contains("notify shell cmd=ctrl action=clear_bg taken=1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("device.two_home.json")).isEmpty(), 10000);
        QVERIFY(input.send("clip 同步粘贴"));
        QVERIFY(input.send(kPasteButton));
        QTRY_VERIFY_WITH_TIMEOUT(viewerLog(second).contains("notify shell cmd=ctrl action=paste taken=1"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("device.paste.json")).isEmpty(), 10000);

        // Both went out from the shell, once each; the viewer sent neither itself.
        const QJsonArray homes = sim.requests(QStringLiteral("device.two_home.json"));
        const QJsonArray pastes = sim.requests(QStringLiteral("device.paste.json"));
        QCOMPARE(homes.size(), 1);
        QCOMPARE(pastes.size(), 1);
        for (const QJsonValue& r : {homes.first(), pastes.first()})
            QVERIFY(r["headers"]["user-agent"].toString() != QStringLiteral("kv-pc-cast/0.1"));
        QVERIFY(formValue(homes.first().toObject(), QStringLiteral("ids")).split(',').contains(second));
        // The shell pastes on the sender's device only.
        QCOMPARE(formValue(pastes.first().toObject(), QStringLiteral("ids")), second);
        QCOMPARE(formValue(pastes.first().toObject(), QStringLiteral("text")), QStringLiteral("同步粘贴"));
    }
};

QTEST_MAIN(TestCastCommandsShell)
#include "tst_cast_commands_shell.moc"
