// The update runner over a real installation folder (its path holding a blank and a single quote):
// it waits for the program's process to end, installs kv-sim's package with the program at the root
// or in one inner folder, keeps files the package does not hold, and starts the new program, which
// leaves a marker; a package that cannot be unpacked leaves a log and starts the old program again.
#include "platform/sys/update_runner.h"
#include "sim_process.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kvtest::SimProcess;

namespace {

const QString kProgram = QStringLiteral("kv_pc_shell");

bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestUpdateRunner : public QObject {
    Q_OBJECT

    SimProcess sim{{.devices = 1}};

private slots:
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }

    void installs_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("broken");
        QTest::newRow("program at the root") << "root" << false;
        QTest::newRow("program in one folder") << "inner" << false;
        QTest::newRow("package that cannot be unpacked") << "root" << true;
    }

    void installs()
    {
        QFETCH(QString, layout);
        QFETCH(bool, broken);
        const QString settingsUrl = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.userPort());
        const QJsonObject state =
            SimProcess::post(settingsUrl, QJsonDocument(QJsonObject{{"layout", layout}}).toJson(), "application/json")
                .json.value("data")
                .toObject();
        const SimProcess::Reply package = SimProcess::get(state.value("packageUrl").toString());
        QCOMPARE(package.status, 200);

        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QDir root(scratch.path());
        QVERIFY(root.mkpath(QStringLiteral("inst 'x/notes")) && root.mkpath(QStringLiteral("pending")));
        const QDir install(root.filePath(QStringLiteral("inst 'x")));
        const QDir pending(root.filePath(QStringLiteral("pending")));
        // The old program leaves its own marker when it is started again.
        QVERIFY(writeFile(install.filePath(kProgram), "#!/bin/sh\nprintf old > \"$(dirname \"$0\")/update-marker\"\n",
                          true));
        QVERIFY(writeFile(install.filePath(QStringLiteral("settings-kept.ini")), "kept"));
        const QString zip = pending.filePath(QStringLiteral("kv-pc-update.zip"));
        QVERIFY(writeFile(zip, broken ? package.body.left(package.body.size() / 2) : package.body));

        // The runner waits for this process, standing in for the shell that quits.
        QProcess shell;
        shell.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(shell.waitForStarted());
        QString error;
        QVERIFY2(kv::sys::startUpdateRunner({zip, pending.path(), install.path(), kProgram, shell.processId()}, &error),
                 qPrintable(error));
        QTRY_VERIFY(QFile::exists(pending.filePath(QStringLiteral("apply_update.sh"))));
        QVERIFY(!QFile::exists(install.filePath(QStringLiteral("update-marker"))));
        shell.kill();
        QVERIFY(shell.waitForFinished());

        const QString marker = install.filePath(QStringLiteral("update-marker"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        QTRY_VERIFY(!readFile(marker).isEmpty());
        QCOMPARE(readFile(install.filePath(QStringLiteral("settings-kept.ini"))), QByteArray("kept"));
        const QByteArray log = readFile(pending.filePath(QStringLiteral("apply_update.log")));
        if (broken) {
            QCOMPARE(readFile(marker), QByteArray("old"));
            QVERIFY2(log.contains("update not installed: cannot unpack"), log.constData());
            return;
        }
        QCOMPARE(readFile(marker), QByteArray("0.2.0"));
        QCOMPARE(readFile(install.filePath(QStringLiteral("notes/whats-new.txt"))), QByteArray("0.2.0\n"));
        QVERIFY(install.entryList({QStringLiteral("*.kv-new")}, QDir::Files).isEmpty());
        QVERIFY2(!log.contains("not installed"), log.constData());
    }

    void unwritableWorkFolderIsReported()
    {
        QString error;
        QVERIFY(
            !kv::sys::startUpdateRunner({QStringLiteral("/nonexistent/p.zip"), QStringLiteral("/nonexistent/pending"),
                                         QStringLiteral("/nonexistent/inst"), kProgram, 1},
                                        &error));
        QVERIFY2(error.contains(QLatin1String("apply_update.sh")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRunner)
#include "tst_update_runner.moc"
