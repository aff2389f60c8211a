// Two shells on one desktop: the real shell program with the viewer it opened, beside the controller
// in this process with its own viewers. Neither group's sync reaches the other's windows or devices.
#include "cast_group.h"
#include "castlink/cast_window_lookup.h"
#include "core/data_paths.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>

using kvtest::CastGroup;

class TestTwoShells : public QObject {
    Q_OBJECT

    CastGroup group{true};
    QProcess otherShell;

    static QByteArray readLog(const QString& name)
    {
        QFile file(logsDir() + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray otherViewerLog(const QString& id)
    {
        return readLog(QStringLiteral("cast-") + id + QStringLiteral(".log"));
    }
    // What the other shell and its viewer said, for a failure that happens only on a loaded machine.
    QByteArray otherStory(const QString& id)
    {
        return "shell state " + QByteArray::number(otherShell.state()) + "\n--- shell output\n"
            + otherShell.readAll().right(4000) + "\n--- startup.log\n"
            + readLog(QStringLiteral("startup.log")).right(4000) + "\n--- viewer log\n"
            + otherViewerLog(id).right(4000);
    }

private slots:
    void initTestCase() { QVERIFY2(group.start(), qPrintable(group.error())); }

    void cleanupTestCase()
    {
        // Killed, the other shell could not end its viewer itself.
        if (const pid_t viewer = kv::desk::windowPid(findCastWindow(group.device(7))))
            ::kill(viewer, SIGKILL);
        otherShell.kill();
        otherShell.waitForFinished();
        QVERIFY(group.closeAll());
    }

    void groupsStayApart()
    {
        const QString other = group.device(7);
        otherShell.setProcessChannelMode(QProcess::MergedChannels);
        otherShell.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_pc_shell"),
                         {QStringLiteral("--user"), QStringLiteral("ops"), QStringLiteral("--pass"),
                          QStringLiteral("staff-pw"), QStringLiteral("--open-sbid"), other});
        QVERIFY(otherShell.waitForStarted());
        // A whole shell and its viewer start first: slow under the sanitizers.
        QTRY_VERIFY2_WITH_TIMEOUT(otherViewerLog(other).contains("ctl sent websocket/connect"),
                                  otherStory(other).constData(), 120000);
        // Alone in its shell's group.
        QVERIFY(otherViewerLog(other).contains("peer cache seeded n=0"));

        QVERIFY(group.open({group.device(0), group.device(1)}));
        // Each of ours counts the other at most, never the other shell's.
        for (const QString& id : {group.device(0), group.device(1)})
            QVERIFY(group.log(id).contains("peer cache seeded n=") && !group.log(id).contains("peer cache seeded n=2"));
        group.app().toggleSync();
        QVERIFY(group.waitLog(group.device(1), "COPYDATA relay on=1"));

        const qint64 mark = group.touchMark();
        group.say(group.device(0), QStringLiteral("tap 100 200"));
        QTRY_COMPARE_WITH_TIMEOUT(group.touchedSince(mark), (QSet<QString>{group.device(0), group.device(1)}), 10000);
        // The same touch, the sync flag and the relay state never reach the other shell's viewer.
        group.say(group.device(0), QStringLiteral("sync 0"));
        QVERIFY(group.waitLog(group.device(1), "sync peer=0"));
        QTest::qWait(300);
        QCOMPARE(group.touchedSince(mark), (QSet<QString>{group.device(0), group.device(1)}));
        // (its own shell's repeats after its start say off)
        QVERIFY(!otherViewerLog(other).contains("COPYDATA relay on=1"));
        QVERIFY(!otherViewerLog(other).contains("sync peer"));
    }
};

QTEST_MAIN(TestTwoShells)
#include "tst_two_shells.moc"
