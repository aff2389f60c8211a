// Every text item of the shell's QML states its textFormat: names, remarks, chat text and backend
// messages reach most of them, and the default format would draw their markup (and fetch its images).
#include "qml_text_format_scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdio>

class TestQmlTextFormat : public QObject {
    Q_OBJECT

private slots:
    void shellQmlStatesFormats()
    {
        const QString source = qEnvironmentVariable("KV_SOURCE_DIR");
        QVERIFY(!source.isEmpty());
        const QDir qmlDir(source + QStringLiteral("/shell/qml"));
        QStringList missing;
        int files = 0;
        QDirIterator it(qmlDir.path(), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            missing << textItemsWithoutFormat(qmlDir.relativeFilePath(file.fileName()),
                                              QString::fromUtf8(file.readAll()));
            ++files;
        }
        QVERIFY(files > 0);
        // Test messages are cut at a line's length; the list goes to stderr whole.
        if (!missing.isEmpty())
            std::fprintf(stderr,
                         "Text items without a textFormat (add textFormat: Text.PlainText unless the item "
                         "draws markup on purpose):\n  %s\n",
                         qPrintable(missing.join(QStringLiteral("\n  "))));
        QVERIFY2(missing.isEmpty(), "text items leave their format to the default: see above");
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("qml");
        QTest::addColumn<QStringList>("missing");

        QTest::newRow("stated") << "Item {\n"
                                   "    Text { textFormat: Text.PlainText; text: app.toast }\n"
                                   "    Text {\n"
                                   "        elide: Text.ElideRight\n"
                                   "        textFormat: Text.StyledText\n"
                                   "    }\n"
                                   "}"
                                << QStringList();
        QTest::newRow("left to the default") << "Item {\n"
                                                "    Text { text: modelData.name }\n"
                                                "    Label {\n"
                                                "        text: \"x\"\n"
                                                "    }\n"
                                                "    TextEdit { readOnly: true }\n"
                                                "    TextArea{}\n"
                                                "}"
                                             << QStringList{"Fixture.qml:2 Text", "Fixture.qml:3 Label",
                                                            "Fixture.qml:6 TextEdit", "Fixture.qml:7 TextArea"};
        QTest::newRow("inline components and contentItems")
            << "Item {\n"
               "    component Caption: Text { font.pixelSize: 12 }\n"
               "    component Heading: Text { textFormat: Text.PlainText }\n"
               "    Button { contentItem: Text { text: parent.text } }\n"
               "}"
            << QStringList{"Fixture.qml:2 Text", "Fixture.qml:4 Text"};
        QTest::newRow("a nested item's format is its own") << "Text {\n"
                                                              "    Text { textFormat: Text.PlainText }\n"
                                                              "    MouseArea { property int textFormat: 0 }\n"
                                                              "}\n"
                                                              "Text {\n"
                                                              "    Item { Text { textFormat: Text.PlainText } }\n"
                                                              "    textFormat: Text.PlainText\n"
                                                              "}"
                                                           << QStringList{"Fixture.qml:1 Text"};
        QTest::newRow("comments and strings are not code") << "Item {\n"
                                                              "    // Text { text: \"commented\" }\n"
                                                              "    /* Label {\n"
                                                              "       } */\n"
                                                              "    property string s: \"Text { }\"\n"
                                                              "    property string t: 'Label {'\n"
                                                              "    wrapMode: TextEdit.Wrap; elide: Text.ElideRight\n"
                                                              "    Text {\n"
                                                              "        // textFormat: Text.PlainText\n"
                                                              "        text: \"textFormat: Text.PlainText\"\n"
                                                              "    }\n"
                                                              "}"
                                                           << QStringList{"Fixture.qml:8 Text"};
        QTest::newRow("names that end in Text")
            << "Item { RichText {} MyLabel {} TextMetrics { text: \"x\" } }" << QStringList();
    }

    void fixtures()
    {
        QFETCH(QString, qml);
        QFETCH(QStringList, missing);
        QCOMPARE(textItemsWithoutFormat(QStringLiteral("Fixture.qml"), qml), missing);
    }
};

QTEST_GUILESS_MAIN(TestQmlTextFormat)
#include "tst_qml_text_format.moc"
