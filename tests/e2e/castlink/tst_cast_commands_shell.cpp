// Real viewers started by the shell's controller: the apps menu goes to the shell first, which opens
// its package picker and comes to the front, and while window sync is on "清理后台" and a paste reach
// the shell as "ctrl" and go out from the shell; the viewer sends nothing itself.
#include "cast_group.h"

#include <QSignalSpy>
#include <QTest>

using kvtest::CastGroup;

namespace {

// Client points of the viewer's chrome at its first size, and its dark menus' items.
const QString kSettingsButton = QStringLiteral("chrome 365 111");
const QString kAppsButton = QStringLiteral("chrome 365 165");
const QString kPasteButton = QStringLiteral("chrome 365 327");

QString menuItem(int index)
{
    return QStringLiteral("menu 100 %1").arg(8 + 40 * index + 20);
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

    CastGroup group;

private slots:
    void initTestCase() { QVERIFY2(group.start(), qPrintable(group.error())); }

    void appsMenuOpensTheShellsPickers()
    {
        const QString id = group.device(0);
        QVERIFY(group.open({id}));
        QSignalSpy picks(&group.app(), &AppController::pkgPickRequested);
        struct Entry {
            int item;
            QByteArray cmd;
        };
        for (const Entry& entry : {Entry{0, "pkg_pick"}, Entry{3, "my_apps"}, Entry{1, "run_prompt"}, Entry{2, "uninstall_prompt"}}) {
            const auto raisesBefore = kv::desk::raiseLog().size();
            group.say(id, kAppsButton);
            group.say(id, menuItem(entry.item));
            QVERIFY2(group.waitLog(id, "notify shell cmd=" + entry.cmd + " action= taken=1"), group.log(id).constData());
            // The shell comes forward for its dialog.
            QTRY_VERIFY_WITH_TIMEOUT(kv::desk::raiseLog().size() > raisesBefore, 10000);
            QCOMPARE(kv::desk::raiseLog().back().window, group.shellHandle());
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
        group.app().toggleSync();
        QVERIFY2(group.waitLog(b, "ms sync local=1"), group.log(b).constData());
        const qint64 mark = group.requestMark();

        group.say(b, kSettingsButton);
        group.say(b, menuItem(1));  // 清理后台
        QVERIFY(group.waitLog(b, "notify shell cmd=ctrl action=clear_bg taken=1"));
        QTRY_VERIFY_WITH_TIMEOUT(!group.sim().requests(QStringLiteral("device.two_home.json"), mark).isEmpty(), 10000);
        group.say(b, QStringLiteral("clip 同步粘贴"));
        group.say(b, kPasteButton);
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
        QCOMPARE(formValue(pastes.first().toObject(), QStringLiteral("ids")), b);
        QCOMPARE(formValue(pastes.first().toObject(), QStringLiteral("text")), QStringLiteral("同步粘贴"));
        QVERIFY(group.closeAll());
    }
};

QTEST_MAIN(TestCastCommandsShell)
#include "tst_cast_commands_shell.moc"
