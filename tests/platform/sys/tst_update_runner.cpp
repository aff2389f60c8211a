// The update runner over a real installation folder (its path holding a blank and a single quote):
// it waits for the program's process to end, installs kv-sim's package with the program at the root
// or in one inner folder, keeps files the package does not hold, and starts the new program, which
// leaves a marker; a package that cannot be unpacked leaves a log and starts the old program again.
// Then a table of packages made here, hostile or unlucky: each leaves the installation wholly new
// or exactly as it was, writes nothing outside it, starts the matching program and logs one line.
#include "platform/sys/update_runner.h"
#include "sim_process.h"
#include "state/zip_archive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using kvsim::ZipFile;
using kvtest::SimProcess;

namespace {

// Both table tests use this name in three places that must agree: the file in the old
// installation, the entry in the packages made here, and the program name handed to the runner.
const QString kProgram = QStringLiteral("kv_pc_shell");

// The parent folder must already exist, since QFile makes none. A file already there is replaced.
// A short write counts as failure, and the file is closed on return, so a script written here can
// be run at once.
bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

// A missing or unreadable file gives the same empty result as an empty one, so callers can poll a
// file that another process has yet to write.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything under a folder, links not followed: path -> "folder", "link <target>" or "file[ x] <bytes>".
using Tree = QMap<QString, QByteArray>;

Tree treeOf(const QString& folder)
{
    Tree tree;
    const QDir root(folder);
    // Hidden and System bring in dot files and broken links, so a stray leftover of either kind
    // also shows up as a difference between two trees.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString path = root.relativeFilePath(info.filePath());
        // The link test has to come first: isDir() looks through a link, so a link to a folder
        // would otherwise be recorded as "folder" and a swap of one for the other would go
        // unnoticed.
        if (info.isSymLink())
            tree[path] = "link " + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            tree[path] = "folder";
        else
            tree[path] = (info.isExecutable() ? "file x " : "file ") + readFile(info.filePath());
    }
    return tree;
}

// A marker program: it appends its word to the file named by KV_TEST_STARTED.
QByteArray markerProgram(const QByteArray& word)
{
    // The word becomes part of a single-quoted printf format, so it must hold no quote, backslash
    // or percent sign. Appending makes a second start show as a second line, and the closing
    // newline tells a polling test that the line is complete.
    return "#!/bin/sh\nprintf '" + word + "\\n' >>\"$KV_TEST_STARTED\"\n";
}

// 64 KiB, larger than the halved file size limit used below. Byte i is (i * 131) >> 4 cut to eight
// bits: 0, 8, 16, 24 and so on, and the pattern repeats every 4096 bytes.
const QByteArray kLibrary = [] {
    QByteArray bytes(64 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) >> 4);
    return bytes;
}();

}  // namespace

// Each table row works in a fresh temporary folder, with the installation and the runner's work
// folder side by side, so no row sees files of another. What rows do share is this process's
// environment and limits, which packages() changes and has to put back.
class TestUpdateRunner : public QObject {
    Q_OBJECT

    SimProcess sim{{.devices = 1}};

private slots:
    // Qt Test runs this first and skips every test when it fails, so a simulator that does not
    // start also stops the tests that make their own packages.
    void initTestCase() { QVERIFY2(sim.start(), qPrintable(sim.errorString())); }

    void installs_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("broken");
        QTest::newRow("program at the root") << "root" << false;
        QTest::newRow("program in one folder") << "inner" << false;
        QTest::newRow("package that cannot be unpacked") << "root" << true;
    }

    // The order carries the test: the runner starts while the awaited process lives, nothing may
    // be started yet, then that process is killed and only then may a marker appear.
    void installs()
    {
        QFETCH(QString, layout);
        QFETCH(bool, broken);
        const QString settingsUrl = QStringLiteral("http://127.0.0.1:%1/__sim/update").arg(sim.userPort());
        // The simulator is told which layout to pack and answers with the address of the package,
        // so this must come before the download.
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
        // A zip archive keeps its directory of entries at the end, so the first half alone has
        // none and cannot even be listed.
        QVERIFY(writeFile(zip, broken ? package.body.left(package.body.size() / 2) : package.body));

        // The runner waits for this process, standing in for the shell that quits.
        QProcess shell;
        shell.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(shell.waitForStarted());
        QString error;
        QVERIFY2(kv::sys::startUpdateRunner({zip, pending.path(), install.path(), kProgram, shell.processId()}, &error),
                 qPrintable(error));
        QTRY_VERIFY(QFile::exists(pending.filePath(QStringLiteral("apply_update.sh"))));
        // This means something only while the sleeping process is alive, so it has to stay ahead
        // of the kill.
        QVERIFY(!QFile::exists(install.filePath(QStringLiteral("update-marker"))));
        shell.kill();
        // Waiting also reaps the child. Until then a killed process still holds its process id and
        // can look alive to whoever watches that id.
        QVERIFY(shell.waitForFinished());

        const QString marker = install.filePath(QStringLiteral("update-marker"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);
        // The shell creates the redirected file before printf writes into it, so the marker can
        // exist and still be empty for a moment.
        QTRY_VERIFY(!readFile(marker).isEmpty());
        QCOMPARE(readFile(install.filePath(QStringLiteral("settings-kept.ini"))), QByteArray("kept"));
        const QByteArray log = readFile(pending.filePath(QStringLiteral("apply_update.log")));
        // A refused package ends here, because the checks further down describe an installed
        // update.
        if (broken) {
            QCOMPARE(readFile(marker), QByteArray("old"));
            QVERIFY2(log.contains("update not installed: cannot read"), log.constData());
            return;
        }
        QCOMPARE(readFile(marker), QByteArray("0.2.0"));
        QCOMPARE(readFile(install.filePath(QStringLiteral("notes/whats-new.txt"))), QByteArray("0.2.0\n"));
        // New files are first written beside their targets under this suffix and then renamed, so
        // one left behind would mean an unfinished replacement.
        QVERIFY(install.entryList({QStringLiteral("*.kv-new")}, QDir::Files).isEmpty());
        QVERIFY2(!log.contains("not installed"), log.constData());
    }

    // fault: how the package or the installation differs from a good update; logged: the reason of
    // the one "update not installed" line, empty when the update is installed.
    void packages_data()
    {
        // The fault words are matched literally in packages(). A word misspelt on one side would
        // leave the package good, and the row would then fail because the new program starts. The
        // logged text need only be a part of the line.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");
        QTest::newRow("good") << ""
                              << "";
        QTest::newRow("link entry") << "link entry"
                                    << "docs: is a link";
        QTest::newRow("link in the installation, a file under it") << "link in install"
                                                                   << "plugins: is a link in the installation";
        QTest::newRow("program as a link") << "program link"
                                           << "kv_pc_shell: is a link";
        QTest::newRow("file where a folder is") << "file for folder"
                                                << "lib: is a file in the package and a folder in the installation";
        QTest::newRow("folder where a file is")
            << "folder for file"
            << "settings.ini: is a folder in the package and a file in the installation";
        QTest::newRow("absolute entry") << "absolute"
                                        << "/abs.txt: is an absolute path";
        QTest::newRow("climbing entry") << "climbing"
                                        << "../up.txt: climbs out of the package";
        QTest::newRow("truncated archive") << "truncated"
                                           << "cannot read";
        QTest::newRow("corrupt archive") << "corrupt"
                                         << "cannot unpack";
        QTest::newRow("no program") << "no program"
                                    << "kv_pc_shell: is not in the package as a file";
        QTest::newRow("disk full while unpacking") << "file size limit"
                                                   << "cannot unpack";
        QTest::newRow("a folder where a new file is written beside its target") << "blocked write"
                                                                                << "cannot clear the way for";
        QTest::newRow("a rename into place fails") << "failing rename"
                                                   << "libkv-update.so in place";
    }

    // Builds an installation and a package, applies the row's one fault, works out the tree
    // expected afterwards, runs the runner and compares everything on disk with that tree.
    void packages()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QDir root(scratch.path());
        for (const char* folder : {"inst 'x/lib", "inst 'x/notes", "pending", "outside"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        const QDir install(root.filePath(QStringLiteral("inst 'x")));
        const QDir pending(root.filePath(QStringLiteral("pending")));
        const QDir outside(root.filePath(QStringLiteral("outside")));
        const QString started = root.filePath(QStringLiteral("started"));
        QVERIFY(writeFile(install.filePath(kProgram), markerProgram("old"), true));
        QVERIFY(writeFile(install.filePath(QStringLiteral("lib/libkv-update.so")), "old library"));
        QVERIFY(writeFile(install.filePath(QStringLiteral("notes/whats-new.txt")), "0.1.7\n"));
        QVERIFY(writeFile(install.filePath(QStringLiteral("settings.ini")), "kept"));
        // A decoy: if a link led the runner to start this program, the started file would read
        // "outside" and match neither expected word.
        QVERIFY(writeFile(outside.filePath(QStringLiteral("evil")), markerProgram("outside"), true));

        // The faults below replace entries by position, so the program must stay first and the
        // library second. The plugins folder is not in the installation, so a good update has to
        // create it.
        QList<ZipFile> entries{{kProgram, markerProgram("new"), 0755},
                               {QStringLiteral("lib/libkv-update.so"), kLibrary},
                               {QStringLiteral("notes/whats-new.txt"), "0.2.0\n"},
                               {QStringLiteral("plugins/extra.so"), "plugin"}};
        // In the octal mode 0120777 the leading 0120000 is the Unix file type for a symbolic link,
        // and the entry's content is then the link's target.
        if (fault == QLatin1String("link entry"))
            entries.append({QStringLiteral("docs"), outside.path().toUtf8(), 0120777});
        // Following this link would put extra.so into the outside folder, which the later
        // comparison of that folder would show.
        if (fault == QLatin1String("link in install"))
            QVERIFY(QFile::link(outside.path(), install.filePath(QStringLiteral("plugins"))));
        if (fault == QLatin1String("program link"))
            entries[0] = {kProgram, outside.filePath(QStringLiteral("evil")).toUtf8(), 0120777};
        if (fault == QLatin1String("file for folder"))
            entries[1] = {QStringLiteral("lib"), kLibrary};
        // The entry's path alone makes settings.ini a folder in the package, while the
        // installation has a file of that name.
        if (fault == QLatin1String("folder for file"))
            entries.append({QStringLiteral("settings.ini/x"), "x"});
        if (fault == QLatin1String("absolute"))
            entries.append({QStringLiteral("/abs.txt"), "abs"});
        // Unpacked in pending/extract this would land as pending/up.txt, and copied from the
        // installation folder as up.txt in the scratch root. The exact listings at the end cover
        // both places.
        if (fault == QLatin1String("climbing"))
            entries.append({QStringLiteral("../up.txt"), "up"});
        if (fault == QLatin1String("no program"))
            entries.removeFirst();
        if (fault == QLatin1String("blocked write")) {
            QVERIFY(install.mkpath(QStringLiteral("lib/libkv-update.so.kv-new")));
            // The file inside keeps the folder from being removed as an empty one. Both are part
            // of the tree recorded below, so they must still be there afterwards.
            QVERIFY(writeFile(install.filePath(QStringLiteral("lib/libkv-update.so.kv-new/left")), "left"));
        }
        // No rename fails here for real: an mv first on the search path refuses to put the new library in place.
        const QString shim = root.filePath(QStringLiteral("bin"));
        if (fault == QLatin1String("failing rename")) {
            QVERIFY(root.mkpath(QStringLiteral("bin")));
            // The script refuses when any argument ends in the library's temporary name and passes
            // every other call to the real mv. Files already replaced by then must therefore be
            // put back for the tree to match.
            QVERIFY(writeFile(shim + QStringLiteral("/mv"),
                              "#!/bin/sh\nfor a; do case $a in */lib/libkv-update.so.kv-new) exit 1 ;; esac; done\n"
                              "exec /bin/mv \"$@\"\n",
                              true));
        }
        QByteArray package = kvsim::zipArchive(entries);
        if (fault == QLatin1String("truncated"))
            package.truncate(package.size() / 2);
        // The search needs the library to stand uncompressed in the archive. As its pattern
        // repeats, the slice from offset 4096 is found at the library's very start, and its byte
        // 10 turns from 0x51 into 0x04. The directory of entries stays whole, so the package can
        // be listed but not unpacked.
        if (fault == QLatin1String("corrupt"))
            package[package.indexOf(kLibrary.mid(4096, 64)) + 10] ^= 0x55;
        const QString zip = pending.filePath(QStringLiteral("kv-pc-update.zip"));
        QVERIFY(writeFile(zip, package));

        // Taken after the fault is in place and before the runner starts: for a refused update
        // this snapshot itself is the expected result. An installed one changes only the paths the
        // package holds, so settings.ini stays as recorded.
        Tree wanted = treeOf(install.path());
        if (logged.isEmpty()) {
            wanted[kProgram] = "file x " + markerProgram("new");
            wanted[QStringLiteral("lib/libkv-update.so")] = "file " + kLibrary;
            wanted[QStringLiteral("notes/whats-new.txt")] = "file 0.2.0\n";
            wanted[QStringLiteral("plugins")] = "folder";
            wanted[QStringLiteral("plugins/extra.so")] = "file plugin";
        }
        const Tree outsideBefore = treeOf(outside.path());
        const QStringList rootBefore = root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

        // The program it waits for has ended already.
        QProcess shell;
        shell.start(QStringLiteral("true"), {});
        QVERIFY(shell.waitForStarted());
        // The id has to be read before the wait, since QProcess reports 0 once the process has
        // finished.
        const qint64 shellPid = shell.processId();
        QVERIFY(shell.waitForFinished());
        // The runner inherits this environment and passes it on to the program it starts, so it
        // must be set before the launch.
        qputenv("KV_TEST_STARTED", started.toLocal8Bit());
        // A disk that fills up: the runner inherits a file size limit below the library's size.
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit unlimited = limit;
        if (fault == QLatin1String("file size limit")) {
            // Only the soft limit drops, to 32768 bytes, so it can be raised again without
            // privileges. It binds this process too, which is why the package is already on disk
            // by now.
            limit.rlim_cur = rlim_t(kLibrary.size() / 2);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        const QByteArray searchPath = qgetenv("PATH");
        if (fault == QLatin1String("failing rename"))
            qputenv("PATH", shim.toLocal8Bit() + ':' + searchPath);
        QString error;
        const bool ran = kv::sys::startUpdateRunner({zip, pending.path(), install.path(), kProgram, shellPid}, &error);
        // The limit and the search path are restored before the result is checked, because a
        // failed check returns at once and would leave both changed for the following rows.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        qputenv("PATH", searchPath);
        QVERIFY2(ran, qPrintable(error));

        QTRY_VERIFY_WITH_TIMEOUT(readFile(started).endsWith('\n'), 10000);
        QCOMPARE(readFile(started), logged.isEmpty() ? QByteArray("new\n") : QByteArray("old\n"));
        const Tree after = treeOf(install.path());
        // Keys of both trees are visited, so added files are caught as well as lost ones. A path
        // absent from one side gives an empty value, which no recorded entry has. The messages are
        // cut to 40 bytes because the library is long.
        for (const QString& path : after.keys() + wanted.keys())
            QVERIFY2(after.value(path) == wanted.value(path),
                     qPrintable(QStringLiteral("%1: %2 instead of %3")
                                    .arg(path, QString::fromUtf8(after.value(path, "nothing").left(40)),
                                         QString::fromUtf8(wanted.value(path, "nothing").left(40)))));
        QCOMPARE(treeOf(outside.path()), outsideBefore);
        // Only the marker file may be new in the scratch root. The listing is sorted by name and
        // "started" comes after all the other folders there, so appending it keeps the order.
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList(rootBefore) << QStringLiteral("started"));

        const QByteArray log = readFile(pending.filePath(QStringLiteral("apply_update.log")));
        const QList<QByteArray> refusals = [&] {
            QList<QByteArray> lines;
            for (const QByteArray& line : log.split('\n'))
                if (line.contains("update not installed: "))
                    lines << line;
            return lines;
        }();
        // The unpacked copy tells the outcomes apart too: it remains after an installed update and
        // is gone after a refused one.
        if (logged.isEmpty()) {
            QVERIFY2(refusals.isEmpty(), log.constData());
            QVERIFY(QFile::exists(pending.filePath(QStringLiteral("extract/") + kProgram)));
        } else {
            QCOMPARE(refusals.size(), 1);
            QVERIFY2(refusals.first().contains(logged.toUtf8()), log.constData());
            QVERIFY(!QFile::exists(pending.filePath(QStringLiteral("extract"))));
        }
        // The downloaded package stays; the runner's own lists do not.
        QCOMPARE(readFile(zip), package);
        QCOMPARE(pending.entryList(QDir::Files),
                 QStringList({"apply_update.log", "apply_update.sh", "kv-pc-update.zip"}));
    }

    // The work folder does not exist, so the script cannot be written there. The call itself must
    // then fail and name that file, without leaving a runner to wait for process 1.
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

// The tests need an application object for processes and timed waits but no display, so they run
// without a graphical session.
QTEST_GUILESS_MAIN(TestUpdateRunner)
#include "tst_update_runner.moc"
