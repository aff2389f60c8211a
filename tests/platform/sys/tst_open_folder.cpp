// Opening a folder hands its file URL to the xdg-open found on the PATH; without one it fails with a
// reason; under a test record it is only written down.
#include "fake_opener.h"
#include "platform/sys/open_folder.h"

#include <QFile>

#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class TestOpenFolder : public QObject {
    Q_OBJECT

private slots:
    void passesTheFolderAsOneFileUrl()
    {
        kvtest::FakeOpener opener;
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("下载 with 'quotes' & $HOME"));
        QVERIFY(QDir().mkpath(folder));
        std::string error;
        QVERIFY2(kv::sys::openFolder(folder.toStdString(), &error), error.c_str());
        QTRY_COMPARE(opener.calls(), QStringList{QUrl::fromLocalFile(folder).toString()});
    }

    void aTestRecordStartsNothing()
    {
        kvtest::FakeOpener opener;
        QTemporaryDir root;
        const QString record = root.filePath(QStringLiteral("sys.txt"));
        qputenv("KV_SYS_RECORD", record.toUtf8());
        std::string error;
        const bool opened = kv::sys::openFolder("/srv/下载", &error);
        qunsetenv("KV_SYS_RECORD");
        QVERIFY(opened);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("open /srv/下载\n"));
        QTest::qWait(200);  // a started opener would have written by now
        QVERIFY(opener.calls().isEmpty());
    }

    void missingOpenerIsAFailure()
    {
        kvtest::FakeOpener opener;
        opener.hide();
        std::string error;
        QVERIFY(!kv::sys::openFolder(QDir::tempPath().toStdString(), &error));
        QVERIFY(QString::fromStdString(error).contains(QStringLiteral("xdg-open")));
        QVERIFY(opener.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOpenFolder)
#include "tst_open_folder.moc"
