// Real viewers started by the shell's controller: the apps menu goes to the shell first, which opens
// its package picker and comes to the front, and while window sync is on "清理后台" and a paste reach
// the shell as "ctrl" and go out from the shell; the viewer sends nothing itself.
#include "cast_group.h"
#include "recorded_request.h"
#include "viewer_chrome_lines.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using kvtest::CastGroup;
using kvtest::menuItemLine;
using kvtest::recordedValue;
using kvtest::sideButtonLine;

namespace {

// Whether the window was raised since the raise log had that many entries.
bool raisedSince(std::size_t before, kv::desk::Handle window)
{
    const std::vector<kv::desk::RaiseRecord> log = kv::desk::raiseLog();
    for (std::size_t i = before; i < log.size(); ++i)
        if (log[i].window == window)
            return true;
    return false;
}

// Group sync is on in the viewer: the last change of its flag, its own or a peer's, turned it on.
bool syncedNow(const QByteArray& log)
{
    const qsizetype at = std::max(log.lastIndexOf("sync local="), log.lastIndexOf("sync peer="));
    return at >= 0 && log.mid(log.indexOf('=', at) + 1, 1) == "1";
}

}  // namespace

class TestCastCommandsShell : public QObject {
    Q_OBJECT

    CastGroup group;

private slots:
    void initTestCase() { QVERIFY2(group.start(), qPrintable(group.error())); }

    void appsMenuOpensTheShellsPickers()
    {
        const QString id = group.device(0);
        QVERIFY(group.open({id}));
        // Settled: the window's own activation at start would close a menu opened before it.
        QVERIFY(group.waitLog(id, "FIRST_FRAME native", 1, 20000));
        QSignalSpy picks(&group.app(), &AppController::pkgPickRequested);
        struct Entry {
            int item;
            QByteArray cmd;
        };
        for (const Entry& entry :
             {Entry{0, "pkg_pick"}, Entry{3, "my_apps"}, Entry{1, "run_prompt"}, Entry{2, "uninstall_prompt"}}) {
            const auto raisesBefore = kv::desk::raiseLog().size();
            group.say(id, sideButtonLine(1));
            group.say(id, menuItemLine(entry.item));
            QVERIFY2(group.waitLog(id, "notify shell cmd=" + entry.cmd + " action= taken=1"),
                     group.log(id).constData());
            // The shell comes forward for its dialog.
            QTRY_VERIFY_WITH_TIMEOUT(raisedSince(raisesBefore, group.shellHandle()), 10000);
        }
        QCOMPARE(picks.size(), 2);
        QCOMPARE(group.app().pkgShelf(), QStringLiteral("mine"));
        // The viewer opened nothing of its own: no shelf, no clipboard prompt.
        QVERIFY(group.sim().requests(QStringLiteral("pkgs/list.json")).isEmpty());
        QCOMPARE(group.logCount(id, "test box"), 0);
        QVERIFY(group.closeAll());
    }

    void syncedActionsGoToTheShell()
    {
        const QString a = group.device(0), b = group.device(1);
        QVERIFY(group.open({a, b}));
        QVERIFY(group.waitLog(b, "FIRST_FRAME native", 1, 20000));
        group.app().toggleSync();
        QTRY_VERIFY2_WITH_TIMEOUT(syncedNow(group.log(b)), group.log(b).constData(), 10000);
        const qint64 mark = group.requestMark();

        group.say(b, sideButtonLine(0));
        group.say(b, menuItemLine(1));  // 清理后台
        QVERIFY(group.waitLog(b, "notify shell cmd=ctrl action=clear_bg taken=1"));
        QTRY_VERIFY_WITH_TIMEOUT(!group.sim().requests(QStringLiteral("device.two_home.json"), mark).isEmpty(), 10000);
        group.say(b, QStringLiteral("clip 同步粘贴"));
        group.say(b, sideButtonLine(4));
        QVERIFY(group.waitLog(b, "notify shell cmd=ctrl action=paste taken=1"));
        QTRY_VERIFY_WITH_TIMEOUT(!group.sim().requests(QStringLiteral("device.paste.json"), mark).isEmpty(), 10000);

        // Both went out from the shell, once each; the viewer sent neither itself.
        const QJsonArray homes = group.sim().requests(QStringLiteral("device.two_home.json"), mark);
        const QJsonArray pastes = group.sim().requests(QStringLiteral("device.paste.json"), mark);
        QCOMPARE(homes.size(), 1);
        QCOMPARE(pastes.size(), 1);
        for (const QJsonValue& r : {homes.first(), pastes.first()})
            QVERIFY(r["headers"]["user-agent"].toString() != QStringLiteral("kv-pc-cast/0.1"));
        // The group's command reaches both devices; the shell pastes on the sender's device only.
        QCOMPARE(group.commandIdsSince(QStringLiteral("device.two_home.json"), mark), (QSet<QString>{a, b}));
        QCOMPARE(recordedValue(pastes.first().toObject(), QStringLiteral("ids")), b);
        QCOMPARE(recordedValue(pastes.first().toObject(), QStringLiteral("text")), QStringLiteral("同步粘贴"));
        QVERIFY(group.closeAll());
    }
};

QTEST_MAIN(TestCastCommandsShell)
#include "tst_cast_commands_shell.moc"
