/*
 * Checks safeFileNamePart, which makes a device id usable as part of a file name. An id that needs
 * no change is returned as it is; otherwise the unwanted characters become underscores and a dash
 * with an eight-character hash follows. The tests look at the text of the result, then at ids that
 * would look alike once cleaned, and last at real files in a temporary folder.
 */
#include "core/file_name.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class TstFileName : public QObject {
    Q_OBJECT

private slots:
    void cleaned_data();
    void cleaned();
    void unsafeIdsDoNotCollide();
    void cleanedNamesStayInTheFolder();
};

void TstFileName::cleaned_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("kept");  // the part before the hash; the whole name when nothing changed
    QTest::addColumn<bool>("hashed");
    QTest::newRow("plain id") << "5501"
                              << "5501" << false;
    QTest::newRow("letters, dash, inner dot") << "ip-12.a_b"
                                              << "ip-12.a_b" << false;
    QTest::newRow("chinese") << "设备一"
                             << "设备一" << false;
    QTest::newRow("slash") << "a/b"
                           << "a_b" << true;
    QTest::newRow("backslash") << "a\\b"
                               << "a_b" << true;
    QTest::newRow("parent") << ".."
                            << "__" << true;
    // Two groups of "../" give six underscores, and the slash after etc gives one more.
    QTest::newRow("climb out") << "../../etc/passwd"
                               << "______etc_passwd" << true;
    QTest::newRow("dot run inside") << "a...b"
                                    << "a___b" << true;
    QTest::newRow("leading dot") << ".hidden"
                                 << "_hidden" << true;
    // The NUL is appended as a QChar because a NUL inside the literal would end the string there.
    QTest::newRow("control characters") << QString("a\nb\tc") + QChar(0x7f) + QChar(0) << "a_b_c__" << true;
    QTest::newRow("empty") << ""
                           << "_" << true;
    // 100 characters are cut to 64 before the hash is added, so the whole name has 64 + 1 + 8 =
    // 73.
    QTest::newRow("too long") << QString(100, u'x') << QString(64, u'x') << true;
}

void TstFileName::cleaned()
{
    QFETCH(QString, id);
    QFETCH(QString, kept);
    QFETCH(bool, hashed);
    const QString name = safeFileNamePart(id);
    QCOMPARE(safeFileNamePart(id), name);  // stable
    if (!hashed) {
        QCOMPARE(name, kept);
        return;
    }
    QVERIFY2(name.startsWith(kept + u'-'), qPrintable(name));
    const QString hash = name.mid(kept.size() + 1);
    QCOMPARE(hash.size(), 8);
    QVERIFY(!hash.contains(u'/'));
}

void TstFileName::unsafeIdsDoNotCollide()
{
    // The first three ids all clean to a_b, which is also a valid id by itself, so only the hash
    // keeps them apart. The last two share their first 64 characters, so the hash has to depend on
    // more than the part that is kept.
    const QStringList ids = {
        "a/b", "a\\b", "a\nb", "a_b", "..", "._", "_.", "", "/", "\\", ".", QString(80, u'y'), QString(81, u'y')};
    QSet<QString> names;
    for (const QString& id : ids)
        names.insert(safeFileNamePart(id));
    QCOMPARE(names.size(), ids.size());
}

void TstFileName::cleanedNamesStayInTheFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& id : {QStringLiteral("../escape"), QStringLiteral("/abs/path"), QStringLiteral(".."),
                              QStringLiteral("sub\\dir"), QString()}) {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("cast-%1.log").arg(safeFileNamePart(id)));
        QFile f(path);
        // Opening for writing creates the file but no folders, so a slash left in the name would
        // make this fail.
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
        f.close();
        QCOMPARE(QFileInfo(path).absoluteDir(), QDir(dir.path()));
    }
    // Five files for five ids: had two ids given the same name, one file would have replaced the
    // other.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

QTEST_GUILESS_MAIN(TstFileName)
#include "tst_file_name.moc"
