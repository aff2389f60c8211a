// The viewer's log: lines in the file as on standard output, the event prefix, the length limits,
// and registered secrets never written.
#include "cast/session/cast_log.h"

#include <QtTest>

using namespace kvcast;

class tst_CastLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linesReachTheFile();
    void eventPrefix();
    void lengthLimits();
    void secretsAreRedacted();
    void unopenableFile_data();
    void unopenableFile();

private:
    QByteArray readLog() const;
    QTemporaryDir m_dir;
    QString m_path;
};

// QtTest runs this before each test and cleanup after it, also when the test failed. Opening
// truncates, so each test starts with an empty file although the folder is shared by the whole
// class.
void tst_CastLog::init()
{
    m_path = m_dir.filePath(QStringLiteral("cast.log"));
    std::string error;
    QVERIFY2(openCastLog(m_path.toStdString(), error), error.c_str());
}

void tst_CastLog::cleanup()
{
    closeCastLog();
}

// Reads the file through a second handle while the log is usually still open, so the tests rely on
// lines reaching the file without a close. If the file can't be opened the result is empty, which
// fails a compare with expected text.
QByteArray tst_CastLog::readLog() const
{
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void tst_CastLog::linesReachTheFile()
{
    logLine("token env=%d cli=%d\n", 1, 0);
    // logLine adds no newline of its own, so the next call continues the same line.
    logLine("no newline");
    logLine(" added\n");
    QCOMPARE(readLog(), QByteArray("token env=1 cli=0\nno newline added\n"));
    // Opening again truncates.
    closeCastLog();
    std::string error;
    QVERIFY(openCastLog(m_path.toStdString(), error));
    logLine("fresh\n");
    QCOMPARE(readLog(), QByteArray("fresh\n"));
}

void tst_CastLog::eventPrefix()
{
    // Until startLogClock has run, the prefix stays at +0ms.
    logEvent("before the clock %s", "x");
    startLogClock();
    logEvent("after %d", 2);
    const QList<QByteArray> lines = readLog().split('\n');
    QCOMPARE(lines.value(0), QByteArray("+0ms before the clock x"));
    // The time that has passed can't be foreseen, so any number of digits is accepted while the
    // rest must match exactly.
    QVERIFY2(QRegularExpression("^\\+\\d+ms after 2$").match(QString::fromUtf8(lines.value(1))).hasMatch(),
             lines.value(1).constData());
}

void tst_CastLog::lengthLimits()
{
    const std::string long2000(2000, 'a');
    logLine("%s", long2000.c_str());
    // Of the 2000 characters 1023 are kept, and no newline is put in after the cut.
    QCOMPARE(readLog().size(), 1023);
    closeCastLog();
    std::string error;
    QVERIFY(openCastLog(m_path.toStdString(), error));
    logEvent("%s", long2000.c_str());
    const QByteArray line = readLog();
    // logEvent has a shorter limit: 511 characters of the message stay, and the newline still
    // follows them. The time prefix does not count towards the 511, and the next check makes sure
    // that a 512th did not slip through.
    QVERIFY(line.endsWith(QByteArray(511, 'a') + "\n"));
    QVERIFY(!line.contains(QByteArray(512, 'a')));
}

void tst_CastLog::secretsAreRedacted()
{
    addLogSecret("sess-7f3a9");
    addLogSecret("");  // an empty value would match everywhere; it is not taken
    logLine("GET http://h/x?token=sess-7f3a9&a=1 body {\"token\":\"sess-7f3a9\"}\n");
    logEvent("media %s", "sess-7f3a9");
    // A secret that straddles the cut is removed before cutting, so no start of it survives.
    const std::string pad(1018, 'p');
    // 1018 characters of padding and a 10 character secret make 1028. Cutting at 1023 first would
    // leave "sess-" in the file, a piece that no longer matches the registered value.
    logLine("%ssess-7f3a9", pad.c_str());
    const QByteArray log = readLog();
    QVERIFY2(!log.contains("sess-7f3a9"), log.constData());
    QVERIFY(!log.contains(pad.c_str() + QByteArray("sess")));
    // Only the secret itself is replaced, at each place in the line, and the text on both sides
    // stays readable.
    QVERIFY(log.contains("token=<redacted>&a=1 body {\"token\":\"<redacted>\"}\n"));
    QVERIFY(log.contains("ms media <redacted>\n"));
}

void tst_CastLog::unopenableFile_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("missing folder") << "no/such/folder/cast.log";
    // cast.log is the plain file that init has opened, so it can't serve as a folder.
    QTest::newRow("under a plain file") << "cast.log/inner.log";
}

void tst_CastLog::unopenableFile()
{
    QFETCH(QString, relative);
    logLine("kept\n");
    std::string error;
    QVERIFY(!openCastLog(m_dir.filePath(relative).toStdString(), error));
    QVERIFY(!error.empty());
    // The open log is untouched by the failed attempt.
    logLine("still here\n");
    QCOMPARE(readLog(), QByteArray("kept\nstill here\n"));
}

QTEST_APPLESS_MAIN(tst_CastLog)
#include "tst_cast_log.moc"
