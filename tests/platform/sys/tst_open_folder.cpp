// Opening a folder hands its file URL to the xdg-open found on the PATH; without one it fails with a
// reason and starts nothing.
#include "platform/sys/sys.h"
#include "fake_opener.h"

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
        QString error;
        QVERIFY2(kv::sys::openFolder(folder, &error), qPrintable(error));
        QTRY_COMPARE(opener.calls(), QStringList{QUrl::fromLocalFile(folder).toString()});
    }

    void missingOpenerIsAFailure()
    {
        kvtest::FakeOpener opener;
        opener.hide();
        QString error;
        QVERIFY(!kv::sys::openFolder(QDir::tempPath(), &error));
        QVERIFY(error.contains(QStringLiteral("xdg-open")));
        QVERIFY(opener.calls().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestOpenFolder)
#include "tst_open_folder.moc"
