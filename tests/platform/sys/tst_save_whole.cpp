// Saving whole: a new file, one replaced, and writes cut short (by RLIMIT_FSIZE) small enough to sit
// in the file's buffer and too large for it; a failure leaves the earlier file as it was and nothing
// beside it.
#include "platform/sys/save_whole.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing the result with non-empty text
    // also fails when the file is missing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool save(const QString& path, const QByteArray& bytes)
{
    return kv::sys::saveWhole(path.toStdString(), {bytes.constData(), std::size_t(bytes.size())});
}

}  // namespace

class TestSaveWhole : public QObject {
    Q_OBJECT

private slots:
    void savesAndReplaces()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("截图 1.jpg"));
        QVERIFY(save(path, "first"));
        QCOMPARE(readAll(path), QByteArray("first"));
        QVERIFY(save(path, "second, longer"));
        QCOMPARE(readAll(path), QByteArray("second, longer"));
        // Hidden entries are listed too, so a leftover work file with a leading dot would break
        // the match; the replaced file must be the only one.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("截图 1.jpg")});
    }

    void missingFolder()
    {
        QTemporaryDir folder;
        QVERIFY(!save(folder.filePath(QStringLiteral("gone/a.txt")), "x"));
        // AllEntries also lists folders, so the failed save may not have created "gone" either.
        QVERIFY(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    void shortWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("within the buffer") << 8192;
        QTest::newRow("beyond the buffer") << (1 << 20);
    }
    void shortWriteKeepsTheEarlierFile()
    {
        QFETCH(int, size);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("a.txt"));
        QVERIFY(save(path, "earlier"));
        // Writing past the limit raises SIGXFSZ, which ends the process by default; once ignored,
        // the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit unlimited = limit;
        // Only the soft limit drops, so an unprivileged process can raise it again. Both rows
        // exceed 4096 bytes: 8192 is twice that, 1 << 20 is 256 times.
        limit.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const bool saved = save(path, QByteArray(size, 'x'));
        // The limit covers the whole process, and a failed check returns from the function at
        // once, so it is restored before the result is judged.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
        QVERIFY(!saved);
        QCOMPARE(readAll(path), QByteArray("earlier"));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")});
    }
};

QTEST_GUILESS_MAIN(TestSaveWhole)
#include "tst_save_whole.moc"
