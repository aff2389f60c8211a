// The main window: its title and size, the page it shows, a theme switch that repaints it, the toast
// line and the legal-page opener.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "shell_window.h"

#include <QApplication>
#include <QFile>

using kvtest::ShellWindow;

// Checks the outer window by its properties and by the pixels it paints. Each test owns a fresh
// ShellWindow, whose theme and app objects are changed from C++ while the loaded QML has to
// follow. Where the QML needs time to repaint, show or hide something, the tests poll; values that
// must change at once are compared directly. No server is involved, so the window stays signed
// out.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyApplicationIdentity(*qobject_cast<QApplication*>(qApp)); }
    void init() { QFile::remove(settingsFilePath()); }

    void signedOutWindow()
    {
        ShellWindow ui;
        QVERIFY(ui.load());
        QCOMPARE(ui.window->title(), QStringLiteral("Vantorin"));
        QCOMPARE(ui.window->size(), QSize(1280, 800));
        QVERIFY(ui.waitItem(QStringLiteral("loginCard")));
        QVERIFY(!ui.item(QStringLiteral("topBar")));
    }

    void themeSwitchRepaints()
    {
        ShellWindow ui;
        ui.theme.setMode(QStringLiteral("dark"));
        QVERIFY(ui.load());
        QQuickItem* card = ui.waitItem(QStringLiteral("loginCard"));
        QVERIFY(card);
        // A point on the card face between its edge and the form.
        const QPoint onCard = card->mapToScene(QPointF(10, card->height() / 2)).toPoint();
        QTRY_COMPARE(ui.pixel(onCard), QColor("#151A24"));
        // The corner lies outside the card. It is compared for a change only, while the window's
        // colour property is checked exactly.
        const QColor cornerDark = ui.pixel(QPoint(4, 4));

        ui.theme.toggle();
        QTRY_COMPARE(ui.pixel(onCard), QColor("#FFFFFF"));
        QVERIFY(ui.pixel(QPoint(4, 4)) != cornerDark);
        QCOMPARE(ui.window->color(), QColor("#FDF9F3"));

        ui.theme.toggle();
        QTRY_COMPARE(ui.pixel(onCard), QColor("#151A24"));
        QCOMPARE(ui.window->color(), QColor("#263445"));
    }

    void themeToastComesFirstThenBothClear()
    {
        ShellWindow ui;
        // Starting from light makes the forced dark page a real switch, which is what raises the
        // theme's toast.
        ui.theme.setMode(QStringLiteral("light"));
        QVERIFY(ui.load());
        ui.app.showToast(QStringLiteral("已复制"));
        ui.theme.enterForcedDarkPage(QStringLiteral("已切至暗夜"));
        QQuickItem* box = ui.waitItem(QStringLiteral("toastBox"));
        QVERIFY(box);
        QCOMPARE(box->property("message").toString(), QStringLiteral("已切至暗夜"));
        QCOMPARE(box->width(), 520.0);
        // The box's lower edge stays 28 pixels above the window's: at a height of 800 that is y =
        // 772.
        QCOMPARE(box->y() + box->height(), ui.window->height() - 28.0);
        // Both toasts must expire by themselves within the 6 seconds; the box hides after that.
        QTRY_VERIFY_WITH_TIMEOUT(ui.theme.toast().isEmpty() && ui.app.toast().isEmpty(), 6000);
        QTRY_VERIFY(!box->isVisible());
    }

    void legalOpener_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("kind");
        QTest::newRow("privacy") << "privacy"
                                 << "privacy";
        QTest::newRow("terms") << "terms"
                               << "terms";
        // An unknown kind falls back to the terms, so "faq" must read back as "terms".
        QTest::newRow("anything else") << "faq"
                                       << "terms";
    }

    void legalOpener()
    {
        QFETCH(QString, asked);
        QFETCH(QString, kind);
        ShellWindow ui;
        QVERIFY(ui.load());
        QObject* legal = ui.window->findChild<QObject*>(QStringLiteral("legalPage"));
        QVERIFY(legal);
        QMetaObject::invokeMethod(ui.window, "openLegal", Q_ARG(QVariant, asked));
        QCOMPARE(ui.window->property("legalKind").toString(), kind);
        QTRY_VERIFY(legal->property("visible").toBool());
        QCOMPARE(legal->property("kind").toString(), kind);
        QMetaObject::invokeMethod(ui.window, "closeLegal");
        QTRY_VERIFY(!legal->property("visible").toBool());
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
