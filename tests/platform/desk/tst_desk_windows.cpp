// Top-level windows of several processes: enumeration, finding, titles, and windows of dead processes.
#include "peer_process.h"
#include "test_window.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv::desk;

namespace {

// Keeps the order of the list, so comparisons with the result check the order as well.
std::vector<Handle> handles(const std::vector<WindowInfo>& list)
{
    std::vector<Handle> result;
    for (const WindowInfo& window : list)
        result.push_back(window.handle);
    return result;
}

// Looks at the file itself and not through the desk calls, since those may clear away a dead
// process's entry while reading it.
bool entryFileExists(Handle window)
{
    // The word struct is needed here, because stat is also the name of the function.
    struct stat info { };
    return ::stat((directory() + "/" + std::to_string(window) + ".win").c_str(), &info) == 0;
}

}  // namespace

class tst_DeskWindows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void enumeratesEveryProcessInCreationOrder();
    void findsByClassAndTitle_data();
    void findsByClassAndTitle();
    void changesAreSeenByOtherProcesses();
    void windowsOfADeadProcessAreGone_data();
    void windowsOfADeadProcessAreGone();
    void unregisteredWindowIsGone();
    void entryNamesItsProcessExactly_data();
    void entryNamesItsProcessExactly();
};

void tst_DeskWindows::initTestCase()
{
    attachEventLoop();
    struct stat info { };
    QVERIFY(::stat(directory().c_str(), &info) == 0);
    // The mask drops the file type from st_mode and leaves the permissions: everything for the
    // owner, nothing for group and others.
    QCOMPARE(info.st_mode & 0777, 0700u);
}

void tst_DeskWindows::enumeratesEveryProcessInCreationOrder()
{
    PeerProcess peer;
    QVERIFY(peer.start());
    // The windows are made alternately here and in the peer, so a list grouped by process would
    // not pass as creation order.
    TestWindow first("KvPcShellTest", "Vantorin 主窗口");
    const Handle second = peer.registerWindow("KvPcCast", "iPhone(dev-1)");
    const Handle third = peer.registerWindow("KvPcCast", "iPhone(dev-2)", false, ::getpid());
    TestWindow fourth("KvPcShellTest", "Vantorin 设置");
    QVERIFY(first.handle && second && third && fourth.handle);

    const std::vector<WindowInfo> list = windows();
    // The comparison covers the complete list, so a window left behind by another test would fail
    // it.
    QCOMPARE(handles(list), (std::vector<Handle>{first.handle, second, third, fourth.handle}));
    QCOMPARE(list[0].pid, ::getpid());
    QCOMPARE(list[1].pid, pid_t(peer.pid()));
    QCOMPARE(list[2].pid, pid_t(peer.pid()));
    QCOMPARE(list[0].title, std::string("Vantorin 主窗口"));
    QCOMPARE(list[1].className, std::string("KvPcCast"));
    QVERIFY(list[1].visible);
    QVERIFY(!list[2].visible);
    QCOMPARE(list[1].uid, ::geteuid());
    // The shell a window's program was started for is published with its entry.
    QCOMPARE(list[1].shellPid, pid_t(0));
    QCOMPARE(list[2].shellPid, ::getpid());
    QCOMPARE(windowPid(second), pid_t(peer.pid()));
    // Handles are unique across processes and survive their decimal form.
    QCOMPARE(std::stoull(std::to_string(second)), second);
}

void tst_DeskWindows::findsByClassAndTitle_data()
{
    QTest::addColumn<QString>("className");  // "*" matches every class
    QTest::addColumn<QString>("title");  // "*" matches every title
    QTest::addColumn<int>("expected");  // index into the windows made below, -1 for none

    // Two windows have this class; the one created first is expected, hence index 1 and not 2.
    QTest::newRow("class only") << "KvPcCast"
                                << "*" << 1;
    QTest::newRow("class and title") << "KvPcCast"
                                     << "iPhone(dev-2)" << 2;
    QTest::newRow("title only") << "*"
                                << "iPhone(dev-2)" << 2;
    // With no restriction at all the oldest window is found.
    QTest::newRow("anything") << "*"
                              << "*" << 0;
    QTest::newRow("title is exact, not a prefix") << "KvPcCast"
                                                  << "iPhone(dev" << -1;
    QTest::newRow("unknown class") << "Nothing"
                                   << "*" << -1;
    QTest::newRow("empty title") << "KvPcShellTest"
                                 << "" << 3;
}

void tst_DeskWindows::findsByClassAndTitle()
{
    QFETCH(QString, className);
    QFETCH(QString, title);
    QFETCH(int, expected);
    PeerProcess peer;
    QVERIFY(peer.start());
    TestWindow shell("KvPcShellTest", "Vantorin");
    // A braced list is evaluated from left to right, so the creation order matches the indices:
    // shell 0, dev-1 1, dev-2 2.
    const std::vector<Handle> made{shell.handle, peer.registerWindow("KvPcCast", "iPhone(dev-1)"),
                                   peer.registerWindow("KvPcCast", "iPhone(dev-2)")};
    TestWindow untitled("KvPcShellTest", "");
    // Turns the "*" of the table into nullopt, which leaves that property out of the search.
    const auto criterion = [](const QString& text) {
        return text == "*" ? std::nullopt : std::optional<std::string>(text.toStdString());
    };
    const Handle found = findWindow(criterion(className), criterion(title));
    // A negative index stands for no window, which findWindow reports as 0. Index 3 is the
    // untitled window, made after the list and kept outside it.
    QCOMPARE(found, expected < 0 ? Handle(0) : expected == 3 ? untitled.handle : made[size_t(expected)]);
}

void tst_DeskWindows::changesAreSeenByOtherProcesses()
{
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(dev-1) · 正在连接…");
    QCOMPARE(windowTitle(cast), std::optional<std::string>("iPhone(dev-1) · 正在连接…"));

    // Quotes, a line feed and characters beyond ASCII test the stored form of a title. It goes to
    // the peer as hex, because a command is split into words on one line.
    const QByteArray title = "iPhone(\"dev-9\")\n云机";
    QCOMPARE(peer.command(QString("title %1 %2").arg(cast).arg(PeerProcess::hex(title))), QString("ok"));
    QCOMPARE(windowTitle(cast), std::optional<std::string>(title.toStdString()));
    QVERIFY(isVisible(cast));
    QCOMPARE(peer.command(QString("visible %1 0").arg(cast)), QString("ok"));
    QVERIFY(!isVisible(cast));
    // Hiding a window does not end it: it is no longer visible but still exists.
    QVERIFY(isWindow(cast));

    // Only the owner changes its windows.
    QVERIFY(!setTitle(cast, "taken over"));
    QVERIFY(!setVisible(cast, true));
    // The refused calls must not have written anything, so the peer's title is read once more.
    QCOMPARE(windowTitle(cast), std::optional<std::string>(title.toStdString()));
}

void tst_DeskWindows::windowsOfADeadProcessAreGone_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("killed") << true;
    QTest::newRow("ended normally") << false;
}

void tst_DeskWindows::windowsOfADeadProcessAreGone()
{
    QFETCH(bool, killed);
    TestWindow shell("KvPcShellTest", "Vantorin");
    PeerProcess peer;
    QVERIFY(peer.start());
    const Handle cast = peer.registerWindow("KvPcCast", "iPhone(dev-1)");
    QVERIFY(isWindow(cast));
    // Makes sure that there is an entry to begin with; otherwise its absence later would prove
    // nothing.
    QVERIFY(entryFileExists(cast));

    if (killed) {
        peer.kill();
    } else {
        peer.quit();
        // Checked before any desk call reads the entry, so it is the ending process itself that
        // removed it. After a kill the entry may still be there at this point.
        QVERIFY(!entryFileExists(cast));
    }
    QVERIFY(!isWindow(cast));
    QCOMPARE(windowPid(cast), pid_t(0));
    QCOMPARE(windowTitle(cast), std::nullopt);
    // The shell's window stays, so clearing up after the dead process leaves other entries alone.
    QCOMPARE(handles(windows()), std::vector<Handle>{shell.handle});
    QCOMPARE(findWindow(std::string("KvPcCast"), std::nullopt), Handle(0));
    // Sending calls fail at once for such a window, each with its own value for it: false here,
    // nullopt for copy-data.
    QVERIFY(!post(cast, 0x800B, 0, 0));
    QCOMPARE(sendCopyData(shell.handle, cast, kCastTag, "{}"), std::nullopt);
    QVERIFY(!requestRaise(cast, RaiseShow));
    QVERIFY(!entryFileExists(cast));  // a killed process's entry is cleared away by its readers
}

void tst_DeskWindows::unregisteredWindowIsGone()
{
    const Handle window = registerWindow({"KvPcShellTest", "Vantorin", true, 0}, {});
    QVERIFY(isWindow(window));
    unregisterWindow(window);
    QVERIFY(!isWindow(window));
    QVERIFY(!setTitle(window, "again"));
    // The process is still alive, so the window is gone because it was unregistered and not
    // because its owner ended. The list is empty only if the earlier tests have cleaned up too.
    QVERIFY(windows().empty());
}

void tst_DeskWindows::entryNamesItsProcessExactly_data()
{
    QTest::addColumn<qint64>("pidOffset");
    QTest::addColumn<bool>("window");
    // The control case: with the pid unchanged the copied entry counts as a window, so the other
    // rows fail because of their pid and not because of the copying.
    QTest::newRow("own pid") << qint64(0) << true;
    // With a 32-bit pid_t, pid 1234 becomes 4294968530 here, and cutting that to 32 bits gives
    // 1234 again.
    QTest::newRow("wraps round to own pid") << (qint64(1) << 32) << false;
    // 2 to the power of 40 is a multiple of 2 to the power of 32, so this negative number would
    // wrap round to the own pid as well.
    QTest::newRow("negative") << -(qint64(1) << 40) << false;
}

// An entry copied under another handle with its pid changed: a pid beyond pid_t must not read as
// the live process it would wrap round to.
void tst_DeskWindows::entryNamesItsProcessExactly()
{
    QFETCH(qint64, pidOffset);
    QFETCH(bool, window);
    TestWindow real("KvPcShellTest", "Vantorin");
    QFile file(QString::fromStdString(directory() + "/" + std::to_string(real.handle) + ".win"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
    const Handle copy = real.handle + 1000;
    // The handle inside the entry is changed along with the file name, so the pid is the only
    // thing that differs between the rows.
    entry["handle"] = QString::number(copy);
    entry["pid"] = qint64(::getpid()) + pidOffset;
    QFile copied(QString::fromStdString(directory() + "/" + std::to_string(copy) + ".win"));
    QVERIFY(copied.open(QIODevice::WriteOnly));
    copied.write(QJsonDocument(entry).toJson());
    // Closing writes out what is still buffered, so isWindow() reads a complete entry.
    copied.close();
    QCOMPARE(isWindow(copy), window);
    ::unlink(copied.fileName().toLocal8Bit().constData());
}

QTEST_GUILESS_MAIN(tst_DeskWindows)
#include "tst_desk_windows.moc"
