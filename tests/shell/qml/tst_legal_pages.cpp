// The legal pages: opened from the consent row's links, their titles and sections, and the three
// ways to close them.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "shell_window.h"

#include <QApplication>
#include <QFile>

using kvtest::ShellWindow;

// Each test builds its own ShellWindow, loads the QML and finds the legal page by object name,
// then reads its properties from C++. One test goes through the links a user would click. The
// others call the window's openLegal function by name, which skips the login page's links and sets
// the window's legalKind. Closing is checked from both ends: legalKind must become empty and the
// page must turn invisible. The settings file is removed ahead of each run, so no state is carried
// from one window to the next.
class TestLegalPages : public QObject {
    Q_OBJECT

    static QObject* legalPage(const ShellWindow& ui)
    {
        // Gives null when no object has that name, and the callers use the result at once, so
        // load() must have succeeded before.
        return ui.window->findChild<QObject*>(QStringLiteral("legalPage"));
    }

private slots:
    void initTestCase() { applyApplicationIdentity(*qobject_cast<QApplication*>(qApp)); }
    // QtTest runs this before each data row as well as each plain test, so both link rows start
    // without stored settings.
    void init() { QFile::remove(settingsFilePath()); }

    void openedFromTheConsentRow_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("sections");
        QTest::addColumn<QString>("firstHeading");
        QTest::newRow("user agreement") << "termsLink"
                                        << "Vantorin用户服务协议" << 8 << "一、服务是什么";
        QTest::newRow("privacy policy") << "privacyLink"
                                        << "Vantorin隐私保护政策" << 12 << "公司信息";
    }

    void openedFromTheConsentRow()
    {
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(int, sections);
        QFETCH(QString, firstHeading);
        // Two looks times two rows makes four windows, each built from scratch with its mode set
        // before the QML loads.
        for (const QString& look : {QStringLiteral("dark"), QStringLiteral("light")}) {
            ShellWindow ui;
            ui.theme.setMode(look);
            QVERIFY(ui.load());
            QQuickItem* opener = ui.waitItem(link);
            QVERIFY(opener);
            ui.click(opener);
            QTRY_VERIFY(legalPage(ui)->property("visible").toBool());
            QQuickItem* heading = ui.waitItem(QStringLiteral("legalTitle"));
            QVERIFY(heading);
            QCOMPARE(heading->property("text").toString(), title);
            QQuickItem* repeater = ui.item(QStringLiteral("legalSections"));
            QVERIFY(repeater);
            QCOMPARE(repeater->property("count").toInt(), sections);
            // The section count is compared twice, on the repeater that draws the sections and on
            // the list behind it. The second check also keeps at(0) and at(1) below in range.
            const QVariantList list = legalPage(ui)->property("sections").toList();
            QCOMPARE(list.size(), sections);
            // The opening section has no title but still counts, so the first visible heading sits
            // at index 1.
            QCOMPARE(list.at(0).toMap().value(QStringLiteral("title")).toString(), QString());
            QCOMPARE(list.at(1).toMap().value(QStringLiteral("title")).toString(), firstHeading);
        }
    }

    void paragraphsAndEmphasis()
    {
        ShellWindow ui;
        QVERIFY(ui.load());
        // Section by section: number of paragraphs and the positions (from 1) of the emphasised ones.
        const QList<QPair<int, QList<int>>> terms = {{4, {3, 4}},    {4, {1, 2}}, {3, {2}}, {7, {2, 3, 4, 7}},
                                                     {4, {2, 3, 4}}, {2, {}},     {1, {1}}, {3, {2}}};
        // The first entry, {3, {3}}, means three paragraphs with just the third emphasised.
        const QList<QPair<int, QList<int>>> privacy = {{3, {3}},          {1, {}},  {1, {}},  {3, {3}},
                                                       {6, {2, 4, 5, 6}}, {1, {1}}, {3, {2}}, {4, {4}},
                                                       {4, {2}},          {1, {1}}, {1, {1}}, {2, {}}};
        for (const auto& [kind, expected] :
             {qMakePair(QStringLiteral("terms"), terms), qMakePair(QStringLiteral("privacy"), privacy)}) {
            // A QML function with an untyped parameter takes a QVariant, hence the argument type.
            // The second pass opens privacy with terms still open, and the size check (12 sections
            // against 8) shows whether the content followed.
            QMetaObject::invokeMethod(ui.window, "openLegal", Q_ARG(QVariant, kind));
            const QVariantList sections = legalPage(ui)->property("sections").toList();
            QCOMPARE(sections.size(), expected.size());
            for (int i = 0; i < sections.size(); ++i) {
                const QVariantList paras = sections.at(i).toMap().value(QStringLiteral("paras")).toList();
                QCOMPARE(paras.size(), expected.at(i).first);
                QList<int> emphasised;
                for (int k = 0; k < paras.size(); ++k) {
                    QVERIFY(!paras.at(k).toMap().value(QStringLiteral("t")).toString().isEmpty());
                    if (paras.at(k).toMap().value(QStringLiteral("s")).toBool())
                        emphasised << k + 1;
                }
                // Positions are collected in rising order, so the expected lists must be written
                // that way too: flags at k = 2 and k = 3 give {3, 4}.
                QCOMPARE(emphasised, expected.at(i).second);
            }
        }
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("关闭") << "link";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("dim area") << "dim";
    }

    void closing()
    {
        QFETCH(QString, how);
        ShellWindow ui;
        QVERIFY(ui.load());
        QMetaObject::invokeMethod(ui.window, "openLegal", Q_ARG(QVariant, QStringLiteral("privacy")));
        QQuickItem* close = ui.waitItem(QStringLiteral("legalClose"));
        QVERIFY(close);
        QTRY_VERIFY(legalPage(ui)->property("opened").toBool());
        // The "dim" row takes the last branch, a click 8 pixels in from the window's top left
        // corner, where the page's dim area has to be.
        if (how == QLatin1String("link"))
            ui.click(close);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(ui.window, Qt::Key_Escape);
        else
            QTest::mouseClick(ui.window, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QTRY_COMPARE(ui.window->property("legalKind").toString(), QString());
        QTRY_VERIFY(!legalPage(ui)->property("visible").toBool());
        // The login page underneath is still there and usable.
        QVERIFY(ui.item(QStringLiteral("loginCard"))->isVisible());
    }
};

QTEST_MAIN(TestLegalPages)
#include "tst_legal_pages.moc"
