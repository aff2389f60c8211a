// The theme decision: the --theme word, else data/settings.ini beside the program.
#include "cast/session/chrome_theme.h"

#include <QtTest>

#include <filesystem>
#include <fstream>

using namespace kvcast;

class tst_ChromeTheme : public QObject {
    Q_OBJECT
private slots:
    void option_data();
    void option();
    void settingsFile_data();
    void settingsFile();
    void noProgramFolder();
    void accentPair();
};

// The option accepts three words for light and compares them exactly; other words, misspelt ones
// included, give dark.
void tst_ChromeTheme::option_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << "light" << false;
    QTest::newRow("day") << "day" << false;
    QTest::newRow("dawn") << "dawn" << false;
    QTest::newRow("Light is dark (exact compare)") << "Light" << true;
    QTest::newRow("dark") << "dark" << true;
    QTest::newRow("anything else") << "night" << true;
}

void tst_ChromeTheme::option()
{
    QFETCH(bool, dark);
    QFETCH(QString, theme);
    // A settings file that says light must not matter once the option is given.
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "data");
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before pickDarkTheme reads it.
    std::ofstream(root / "data" / "settings.ini") << "[theme]\nmode=light\n";
    QCOMPARE(pickDarkTheme(theme.toStdString(), root), dark);
}

void tst_ChromeTheme::settingsFile_data()
{
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<bool>("dark");
    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("light") << QByteArray("[theme]\nmode=light\n") << false;
    QTest::newRow("LIGHT in capitals") << QByteArray("[theme]\nmode=LIGHT\n") << false;
    // One row covers several rules: a section before the right one, blanks around the equals sign,
    // a capital letter, and a carriage return at the line's end that must not become part of the
    // value.
    QTest::newRow("day") << QByteArray("[General]\nx=1\n[theme]\nmode = Day\r\n") << false;
    // The two sources differ here: "dawn" means light as an option but dark in the file.
    QTest::newRow("dawn is dark in the file") << QByteArray("[theme]\nmode=dawn\n") << true;
    QTest::newRow("dark") << QByteArray("[theme]\nmode=dark\n") << true;
    QTest::newRow("section and key without regard to case") << QByteArray("[Theme]\nMODE=light\n") << false;
    // The key counts only inside [theme], so the light mode of another section is passed over.
    QTest::newRow("key in another section") << QByteArray("[window]\nmode=light\n[theme]\nclock=1\n") << true;
    QTest::newRow("quoted value") << QByteArray("[theme]\nmode=\"light\"\n") << false;
    // The three mark bytes stand directly before the bracket; unless they are skipped, the first
    // line would not be seen as the section header.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[theme]\nmode=light\n") << false;
    QTest::newRow("comment line") << QByteArray("[theme]\n;mode=light\n") << true;
}

void tst_ChromeTheme::settingsFile()
{
    QFETCH(bool, dark);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    // For an empty content the data folder isn't created either, so the row covers a missing
    // folder as well as a missing file.
    if (!content.isEmpty()) {
        std::filesystem::create_directories(root / "data");
        // Binary mode writes the bytes as given; text mode on Windows would turn the "\r\n" of one
        // row into "\r\r\n".
        std::ofstream(root / "data" / "settings.ini", std::ios::binary) << content.toStdString();
    }
    // The empty theme word is what sends the decision to the settings file.
    QCOMPARE(pickDarkTheme("", root), dark);
}

void tst_ChromeTheme::noProgramFolder()
{
    // With neither a word nor a folder to look in, the result is dark, the same as for a missing
    // file.
    QVERIFY(pickDarkTheme("", {}));
}

void tst_ChromeTheme::accentPair()
{
    // The argument has the meaning of pickDarkTheme's result, true for dark, so one can be passed
    // straight to the other. Both colours of a pair change with it.
    QCOMPARE(chromeAccent(true).accent, 0xE8A33Du);
    QCOMPARE(chromeAccent(true).highlight, 0xF2C660u);
    QCOMPARE(chromeAccent(false).accent, 0xE8871Eu);
    QCOMPARE(chromeAccent(false).highlight, 0xF5AA46u);
}

QTEST_APPLESS_MAIN(tst_ChromeTheme)
#include "tst_chrome_theme.moc"
