// Local state of the shell: the data directory, settings.ini's layout and the remembered password.
#include "app/AppController.h"
#include "core/data_paths.h"
#include "core/saved_password.h"

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

// Exercises the path helpers, the password protection and AppController against a real
// settings.ini. The file's place comes from KV_PC_DATA and the password key depends on
// KV_SECRET_DIR, so the process environment and that one file are the state the tests share. Tests
// of restored settings write the file first and construct the controller afterwards, since it
// takes its values over on construction. KV_PC_DATA, LOCALAPPDATA and KV_TEST_SCRATCH must be set
// before the program starts.
class TestLocalState : public QObject {
    Q_OBJECT

    QString iniText()
    {
        // A file that cannot be opened reads as empty text, so a contains() check on it fails.
        QFile f(settingsFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // QtTest runs this before every test and every data row, so none sees settings left by
    // another. Selecting secret-a again also undoes a switch to secret-b by a test that stopped
    // early.
    void init()
    {
        QFile::remove(settingsFilePath());
        qputenv("KV_SECRET_DIR", qgetenv("KV_TEST_SCRATCH") + "/secret-a");
    }

    void dataDirFromEnvironmentIsCleaned()
    {
        const QByteArray saved = qgetenv("KV_PC_DATA");
        // The path is normalised as text: "/sub/../other" must collapse to "/other", and neither
        // directory has to be created here.
        qputenv("KV_PC_DATA", saved + "/sub/../other");
        QCOMPARE(dataDir(), QString::fromLocal8Bit(saved) + QStringLiteral("/other"));
        QCOMPARE(settingsFilePath(), QString::fromLocal8Bit(saved) + QStringLiteral("/other/settings.ini"));
        // Later tests find settings.ini through this variable, so the original value has to
        // return.
        qputenv("KV_PC_DATA", saved);
    }

    void pendingUpdateDirFollowsLocalAppData()
    {
        const QByteArray saved = qgetenv("LOCALAPPDATA");
        QCOMPARE(pendingUpdateDir(), QString::fromLocal8Bit(saved) + QStringLiteral("/Programs/KV-PC/pending"));
        // Without the variable another base directory is used, but the tail below it stays the
        // same.
        qunsetenv("LOCALAPPDATA");
        QVERIFY(pendingUpdateDir().endsWith(QStringLiteral("/Programs/KV-PC/pending")));
        QVERIFY(!pendingUpdateDir().startsWith(QString::fromLocal8Bit(saved)));
        qputenv("LOCALAPPDATA", saved);
    }

    void savedPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        // Qt's default Base64 decoding skips characters outside its alphabet, so this text still
        // decodes to some bytes. They must not come back as a password.
        QTest::newRow("not base64") << QStringLiteral("%%%not base64%%%") << QString();
        QTest::newRow("empty") << QString() << QString();
        // Plain Base64 of UTF-8 text, with no protection applied, is still accepted and returned
        // as the password.
        QTest::newRow("clear text of earlier installations")
            << QString::fromLatin1(QStringLiteral("旧密码 pw").toUtf8().toBase64()) << QStringLiteral("旧密码 pw");
    }
    void savedPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QCOMPARE(readSavedPassword(stored), password);
    }

    void protectedPasswordRoundTripsAndIsNotClear()
    {
        const QString pw = QStringLiteral("s3cret 密码");
        const QString stored = protectSavedPassword(pw);
        QVERIFY(!stored.isEmpty());
        // The blob is decoded before the search, because clear text would not be recognisable in
        // its Base64 form.
        QVERIFY(!QByteArray::fromBase64(stored.toLatin1()).contains(pw.toUtf8()));
        QVERIFY(protectSavedPassword(pw) != stored);  // a fresh nonce each time
        QCOMPARE(readSavedPassword(stored), pw);
    }

    void foreignBlobReadsEmpty()
    {
        const QString stored = protectSavedPassword(QStringLiteral("pw"));
        // The directory is consulted on every call, so changing the variable is enough to switch
        // keys. The blob made under secret-a must then read as empty, not as garbage or as an old
        // clear text password.
        qputenv("KV_SECRET_DIR", qgetenv("KV_TEST_SCRATCH") + "/secret-b");
        QCOMPARE(readSavedPassword(stored), QString());
        // An altered blob fails too, even with the right key.
        qputenv("KV_SECRET_DIR", qgetenv("KV_TEST_SCRATCH") + "/secret-a");
        QByteArray raw = QByteArray::fromBase64(stored.toLatin1());
        // XOR with 1 flips the lowest bit of the last byte, which changes it whatever its value,
        // while the length and all other bytes stay the same.
        raw[raw.size() - 1] = char(raw.at(raw.size() - 1) ^ 1);
        QCOMPARE(readSavedPassword(QString::fromLatin1(raw.toBase64())), QString());
    }

    void controllerRestoresLoginSettings()
    {
        {
            // The inner scope matters: destroying the QSettings object writes pending values out
            // before the controller is constructed.
            QSettings s(settingsFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("login/username"), QStringLiteral("alice"));
            s.setValue(QStringLiteral("login/rememberPassword"), true);
            s.setValue(QStringLiteral("login/password"), protectSavedPassword(QStringLiteral("pw1")));
            s.setValue(QStringLiteral("login/api"), QStringLiteral("https://custom.example/backend"));
            s.setValue(QStringLiteral("wall/sort"), QStringLiteral("remain"));
        }
        AppController app;
        QCOMPARE(app.username(), QStringLiteral("alice"));
        QVERIFY(app.rememberPassword());
        QCOMPARE(app.savedPassword(), QStringLiteral("pw1"));
        QCOMPARE(app.apiBase(), QStringLiteral("https://custom.example/backend"));
        QCOMPARE(app.deviceModel()->sortKey(), QStringLiteral("remain"));
        QVERIFY(iniText().contains(QStringLiteral("[login]")));
    }

    // The flag decides, not the presence of a value: a readable password is stored, yet the
    // controller reports none.
    void passwordNotReadWhenNotRemembered()
    {
        {
            QSettings s(settingsFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("login/rememberPassword"), false);
            s.setValue(QStringLiteral("login/password"), protectSavedPassword(QStringLiteral("pw1")));
        }
        AppController app;
        QCOMPARE(app.savedPassword(), QString());
    }

    void turningRememberOffForgetsThePassword()
    {
        {
            QSettings s(settingsFilePath(), QSettings::IniFormat);
            s.setValue(QStringLiteral("login/rememberPassword"), true);
            s.setValue(QStringLiteral("login/password"), protectSavedPassword(QStringLiteral("pw1")));
        }
        AppController app;
        // The spy is attached after construction, so it counts only the signal caused by
        // setRememberPassword().
        QSignalSpy saved(&app, &AppController::savedPasswordChanged);
        app.setRememberPassword(false);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(app.savedPassword(), QString());
        // The controller is still alive here, so the password must be removed when the option
        // changes and not at shutdown.
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        QVERIFY(!s.contains(QStringLiteral("login/password")));
        QCOMPARE(s.value(QStringLiteral("login/rememberPassword")).toBool(), false);
    }

    void sortKeyChangesAreWrittenBack()
    {
        AppController app;
        app.deviceModel()->setSortKey(QStringLiteral("remain"));
        QSettings s(settingsFilePath(), QSettings::IniFormat);
        QCOMPARE(s.value(QStringLiteral("wall/sort")).toString(), QStringLiteral("remain"));
        // The raw text is checked because QSettings objects in one process share unsaved values.
        // It proves that the key is on disk, as sort directly under [wall].
        QVERIFY(iniText().contains(QStringLiteral("[wall]\nsort=remain")));
    }
};

QTEST_MAIN(TestLocalState)
#include "tst_local_state.moc"
