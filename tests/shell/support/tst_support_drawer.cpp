// The support drawer of the real shell window against kv-sim: opening from the side rail, Enter and
// Shift+Enter, pasting, the three bubble kinds and the picture preview, the staff view, the border and
// status dot by link state, closing, no token in the logs, and a picture of it in both looks.
#include "core/app_identity.h"
#include "core/data_paths.h"
#include "core/startup_log.h"
#include "shell_window.h"
#include "sim_process.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <unistd.h>

using kvtest::ShellWindow;
using kvtest::SimProcess;

namespace {

// The customer account that most tests sign in with. It is also the conversation deskWrites()
// writes into, and openDesk() compares the user against it to decide whether to wait for a live
// link.
const QString kCustomer = QStringLiteral("alice");

// A recorded request keeps its form as an array of [key, value] pairs, so the lookup walks the
// pairs and returns the first value whose key matches. With [["body","hi"]], the key "body" gives
// "hi"; a key that is not there gives a null string.
QString formValue(const QJsonObject& request, const QString& key)
{
    for (const QJsonValue& pair : request.value(QStringLiteral("form")).toArray())
        if (pair.toArray().at(0).toString() == key)
            return pair.toArray().at(1).toString();
    return {};
}

// Reads the whole log anew on each call, so a check sees what has been written up to that moment.
// A log that cannot be opened gives an empty string.
QString startupLogText()
{
    QFile file(logsDir() + QStringLiteral("/startup.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Reads the colour through the property system, by name, so the test needs no C++ type for the QML
// item.
QColor colorOf(QQuickItem* item, const char* property)
{
    return item->property(property).value<QColor>();
}

}  // namespace

// One simulator serves the whole run and is reset before each test, while each test builds its own
// window and signs in afresh. Most steps act on the window, then check both what the window shows
// and what the simulator recorded.
class TestSupportDrawer : public QObject {
    Q_OBJECT

    SimProcess sim{{.staff = {{QStringLiteral("ops"), QStringLiteral("staff-pw")}},
                    .customers = {{kCustomer, QStringLiteral("cust-pw")}},
                    .devices = 4}};

    // The shell window signed in, with the QML engine's warnings going to the start-up log as the
    // program sends them.
    std::unique_ptr<ShellWindow> signedIn(const QString& user, const QString& pass,
                                          const QString& theme = QStringLiteral("dark"))
    {
        auto ui = std::make_unique<ShellWindow>();
        ui->theme.setMode(theme);
        // Connected before load(), so warnings raised while the QML is being loaded reach the log
        // too.
        QObject::connect(&ui->engine, &QQmlApplicationEngine::warnings, &appendQmlWarnings);
        if (!ui->load())
            return nullptr;
        ui->app.setAdvancedOpen(true);
        // The simulator's address has to be set before login(), which is what sends the account to
        // it.
        ui->app.setApiBase(sim.adminBase());
        ui->app.setUsername(user);
        ui->app.login(pass);
        // The rail button appearing is taken as proof of the sign-in. On a timeout the status text
        // and toast are printed, because the caller only sees a null pointer.
        if (!ui->waitItem(QStringLiteral("rail_support"), 10000)) {
            qWarning() << "not signed in:" << ui->app.statusText() << ui->app.toast();
            return nullptr;
        }
        // The login page leaves over a transition; until then it takes the clicks.
        if (!QTest::qWaitFor([&] { return !ui->item(QStringLiteral("loginCard")); }, 5000))
            return nullptr;
        return ui;
    }

    // Signs in, opens the drawer from the rail and waits until the panel exists. A null result
    // means one of these steps failed, so callers check it with QVERIFY before using the window.
    std::unique_ptr<ShellWindow> openDesk(const QString& user = kCustomer,
                                          const QString& pass = QStringLiteral("cust-pw"),
                                          const QString& theme = QStringLiteral("dark"))
    {
        auto ui = signedIn(user, pass, theme);
        if (!ui)
            return nullptr;
        ui->click(ui->item(QStringLiteral("rail_support")));
        if (!ui->waitItem(QStringLiteral("supportPanel"))) {
            qWarning() << "no support panel" << ui->app.csOpen();
            return nullptr;
        }
        // Only the customer's link is expected to go live. A staff session stays idle, so waiting
        // for it here would run out the 10 seconds and fail.
        if (user == kCustomer && !QTest::qWaitFor([&] { return ui->app.csLink() == QLatin1String("live"); }, 10000))
            return nullptr;
        return ui;
    }

    // The message id is part of the item's object name, so id 7 is looked up as "csMessage_7". The
    // result is null until the list shows that message, which is what the waiting callers test
    // for.
    QQuickItem* message(ShellWindow& ui, qint64 id) { return ui.item(QStringLiteral("csMessage_%1").arg(id)); }
    QQuickItem* list(ShellWindow& ui) { return ui.item(QStringLiteral("csList")); }

    // The desk writes a message now; it is shown once the next poll brings it.
    qint64 deskWrites(ShellWindow& ui, const QString& kind)
    {
        // An answer without an id turns into 0, and a message that does not show up in 10 seconds
        // also returns 0. Callers can therefore check the result with a plain QVERIFY.
        const qint64 id = sim.deskWrite(kCustomer, kind).value(QStringLiteral("id")).toInteger();
        return QTest::qWaitFor([&] { return message(ui, id) != nullptr; }, 10000) ? id : 0;
    }

    // Sends key events that carry the character as text with key code 0, because the Chinese
    // characters typed here have no key code of their own. Each QChar is one event, which is one
    // character for the strings used in these tests.
    void type(ShellWindow& ui, const QString& text)
    {
        QQuickItem* input = ui.item(QStringLiteral("csInput"));
        // The events go to the window, which passes them to the item with active focus; without
        // this line the field would not receive them.
        input->forceActiveFocus();
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(ui.window, &press);
            QGuiApplication::sendEvent(ui.window, &release);
        }
    }

private slots:
    void initTestCase()
    {
        applyApplicationIdentity(*qobject_cast<QApplication*>(qApp));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // startup.log lies under logsDir(), so the data directories are prepared before the log is
        // opened.
        ensureDataDirs();
        QVERIFY(openStartupLog());
        qInstallMessageHandler(shellMessageHandler);
    }
    // The tests compare absolute request counts, such as 0, 1 and then 2 for cs/send, so each one
    // needs a simulator without the requests and faults of the test before.
    void init() { sim.reset(); }

    void railOpensTheHistoryAndTheAnswerArrivesInView()
    {
        // Written before the window exists, so it can only show up if opening the drawer also
        // fetches older messages.
        const qint64 early = sim.deskWrite(kCustomer, QStringLiteral("text")).value(QStringLiteral("id")).toInteger();
        auto ui = openDesk();
        QVERIFY(ui);
        QVERIFY(!startupLogText().contains(QStringLiteral("SupportDrawer.qml")));
        QTRY_VERIFY(message(*ui, early));
        QVERIFY(ui->item(QStringLiteral("rail_support"))->property("active").toBool() || ui->app.csOpen());

        type(*ui, QStringLiteral("屏幕黑了"));
        QTest::keyClick(ui->window, Qt::Key_Return, Qt::ShiftModifier);
        // Shift+Enter must neither send nor add a line break: the field still holds exactly what
        // was typed and no request has gone out.
        QCOMPARE(ui->item(QStringLiteral("csInput"))->property("text").toString(), QStringLiteral("屏幕黑了"));
        QCOMPARE(sim.requests(QStringLiteral("cs/send")).size(), 0);

        QTest::keyClick(ui->window, Qt::Key_Return);
        // The field is compared at once, without waiting, so it has to be cleared by the key press
        // itself and not by the server's answer. The request is waited for, as it travels on its
        // own.
        QCOMPARE(ui->item(QStringLiteral("csInput"))->property("text").toString(), QString());
        QTRY_COMPARE(sim.requests(QStringLiteral("cs/send")).size(), 1);
        QCOMPARE(formValue(sim.requests(QStringLiteral("cs/send")).first().toObject(), QStringLiteral("body")),
                 QStringLiteral("屏幕黑了"));

        // The desk's answer comes with a later poll and the list follows it to the end.
        const int shown = ui->app.csMessages().size();
        QTRY_VERIFY_WITH_TIMEOUT(ui->app.csMessages().size() > shown, 15000);
        QCOMPARE(ui->app.csMessages().last().toMap().value(QStringLiteral("fromRole")).toString(),
                 QStringLiteral("agent"));
        QTRY_VERIFY(list(*ui)->property("atYEnd").toBool());

        // "发送" sends the field's text as well.
        type(*ui, QStringLiteral("再问一句"));
        ui->click(ui->item(QStringLiteral("csSend")));
        QTRY_COMPARE(sim.requests(QStringLiteral("cs/send")).size(), 2);
        QCOMPARE(ui->item(QStringLiteral("csInput"))->property("text").toString(), QString());
    }

    void pasteSendsAnImageAndInsertsText()
    {
        auto ui = openDesk();
        QVERIFY(ui);
        QImage image(12, 12, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // The clipboard holds only a picture here, so Ctrl+V has to become an upload and leave the
        // text field empty.
        QGuiApplication::clipboard()->setImage(image);
        ui->item(QStringLiteral("csInput"))->forceActiveFocus();
        QTest::keyClick(ui->window, Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(sim.requests(QStringLiteral("cs/upload")).size(), 1);
        QCOMPARE(ui->item(QStringLiteral("csInput"))->property("text").toString(), QString());
        // The upload has to be finished before the second paste, so that the two do not overlap.
        QTRY_VERIFY(!ui->app.csBusy());

        QGuiApplication::clipboard()->setText(QStringLiteral("只是文字"));
        QTest::keyClick(ui->window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(ui->item(QStringLiteral("csInput"))->property("text").toString(), QStringLiteral("只是文字"));
        // Still one upload: pasting text went into the field and sent nothing.
        QCOMPARE(sim.requests(QStringLiteral("cs/upload")).size(), 1);
    }

    void bubblesPreviewAndDownloads()
    {
        auto ui = openDesk();
        QVERIFY(ui);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QDir(downloads).removeRecursively();
        // The process id in the name keeps two runs at the same time from sharing one record file.
        qputenv("KV_SYS_RECORD", QDir::temp().filePath(QStringLiteral("kv-drawer-sys-%1.txt").arg(getpid())).toUtf8());

        const qint64 picture = deskWrites(*ui, QStringLiteral("image"));
        QVERIFY(picture);
        // Searched below this one message, since other messages may hold items with the same
        // object names.
        QQuickItem* bubble = kvtest::findItem(message(*ui, picture), QStringLiteral("csImageBubble"));
        QVERIFY(bubble);
        QQuickItem* image = kvtest::findItem(bubble, QStringLiteral("csPicture"));
        // The picture loads after its bubble appears, so its status is polled before the size is
        // checked.
        QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
        QVERIFY(image->width() <= 220 && image->height() <= 200);

        // The list scrolls when a message arrives. Clicking before it rests could miss the
        // picture.
        QTRY_VERIFY(list(*ui)->property("atYEnd").toBool());
        ui->click(image);
        QQuickItem* preview = ui->waitItem(QStringLiteral("csPreview"));
        QVERIFY(preview);
        QQuickItem* drawer = ui->item(QStringLiteral("supportDrawer"));
        QCOMPARE(drawer->property("previewMsgId").toLongLong(), picture);
        QTRY_COMPARE(ui->item(QStringLiteral("csPreviewPicture"))->property("status").toInt(), 1);
        // The shell's toast line clears the toast on its own clock: every toast is collected here.
        QStringList toasts;
        connect(&ui->app, &AppController::toastChanged, this, [&] {
            // An empty toast is skipped, so clearing the line adds no entry and the list holds
            // just the messages shown.
            if (!ui->app.toast().isEmpty())
                toasts << ui->app.toast();
        });
        ui->click(ui->item(QStringLiteral("csPreviewDownload")));
        const QString savedName = drawer->property("previewName").toString();
        QTRY_COMPARE(toasts, QStringList{QStringLiteral("已保存到下载：") + savedName});
        // Loading the saved file as an image proves that its content arrived whole enough to
        // decode, not merely that a file of that name exists.
        QVERIFY(!QImage(downloads + QLatin1Char('/') + savedName).isNull());
        ui->click(ui->item(QStringLiteral("csPreviewClose")));
        QTRY_VERIFY(!preview->isVisible());
        // Closing must also forget the picture: the URL is empty and the message id back to 0.
        QCOMPARE(drawer->property("previewUrl").toString(), QString());
        QCOMPARE(drawer->property("previewMsgId").toInt(), 0);

        // The backdrop closes it too; the picture itself does not.
        ui->click(image);
        QTRY_VERIFY(preview->isVisible());
        ui->click(ui->item(QStringLiteral("csPreviewPicture")));
        QVERIFY(preview->isVisible());
        // A point 8 pixels in from the corner lies on the backdrop, clear of the picture and the
        // buttons.
        ui->clickAt(preview, QPointF(8, 8));
        QTRY_VERIFY(!preview->isVisible());

        // A text file downloads on click and is never previewed.
        const qint64 note = deskWrites(*ui, QStringLiteral("file"));
        QVERIFY(note);
        QQuickItem* fileBubble = kvtest::findItem(message(*ui, note), QStringLiteral("csFileBubble"));
        QVERIFY(fileBubble);
        QTRY_VERIFY(list(*ui)->property("atYEnd").toBool());
        // Emptied so that the count of 1 below refers to the text file alone and not to the
        // picture saved earlier.
        toasts.clear();
        ui->click(fileBubble);
        QTRY_COMPARE(toasts.size(), 1);
        QVERIFY2(toasts.first().startsWith(QStringLiteral("已保存到下载：desk-note-")), qPrintable(toasts.first()));
        QVERIFY(!preview->isVisible());

        // A "file" message without a file is a text bubble; a picture that cannot load leaves its URL
        // in a warning, never with the token.
        const QJsonArray odd{
            QJsonObject{
                {"id", 90001}, {"fromRole", "agent"}, {"kind", "file"}, {"body", "说明在这里"}, {"hasFile", false}},
            QJsonObject{{"id", 90002},
                        {"fromRole", "agent"},
                        {"kind", "image"},
                        {"body", "gone.png"},
                        {"fileName", "gone.png"},
                        {"hasFile", true}}};
        QTemporaryFile errFile;
        QVERIFY(errFile.open());
        // Standard error goes to a temporary file while the broken picture loads, so what is
        // printed there can be searched for the token. The duplicate keeps the real stream for
        // restoring it.
        const int savedErr = dup(STDERR_FILENO);
        dup2(errFile.handle(), STDERR_FILENO);
        // The fault answers a single poll with the two made-up messages; after that the simulator
        // answers normally again.
        QVERIFY(sim.addFault({{"route", "cs/poll"}, {"data", QJsonObject{{"messages", odd}}}, {"times", 1}}));
        QTRY_VERIFY_WITH_TIMEOUT(message(*ui, 90002), 10000);
        QQuickItem* broken = kvtest::findItem(message(*ui, 90002), QStringLiteral("csPicture"));
        QTRY_COMPARE(broken->property("status").toInt(), 3);  // Image.Error
        QTest::qWait(200);  // the warning follows the status change
        // Restored before the file is read, so later output goes to the real stream again.
        dup2(savedErr, STDERR_FILENO);
        close(savedErr);
        QVERIFY(kvtest::findItem(message(*ui, 90001), QStringLiteral("csTextBubble")));
        QVERIFY(!kvtest::findItem(message(*ui, 90001), QStringLiteral("csFileBubble")));

        errFile.seek(0);
        const QString errors = QString::fromLocal8Bit(errFile.readAll());
        // The token is taken from a file URL the program builds itself. Id 1 need not exist, since
        // only the query part is read. The token must not be empty, because contains() is true for
        // an empty string and the checks below would then say nothing about a leak.
        const QString secret = QUrlQuery(QUrl(ui->app.csFileUrl(1))).queryItemValue(QStringLiteral("token"));
        QVERIFY(!secret.isEmpty());
        // The masked URL must be in the log. This shows that the warning was really written, so
        // the absence of the token below means something.
        QVERIFY2(startupLogText().contains(QStringLiteral("id=90002&token=***")),
                 qPrintable(startupLogText().right(800)));
        QVERIFY(!startupLogText().contains(secret));
        QVERIFY(!errors.contains(secret));
        qunsetenv("KV_SYS_RECORD");
    }

    void staffSeesTheNeutralDrawer()
    {
        auto ui = openDesk(QStringLiteral("ops"), QStringLiteral("staff-pw"));
        QVERIFY(ui);
        QQuickItem* hint = ui->waitItem(QStringLiteral("csEmptyHint"));
        QVERIFY(hint);
        QCOMPARE(hint->property("text").toString(), QStringLiteral("终端用户可在此联系值班"));
        QQuickItem* input = ui->item(QStringLiteral("csInput"));
        QVERIFY(!input->isEnabled());
        QCOMPARE(input->property("placeholderText").toString(), QStringLiteral("仅个人账号可发"));
        QVERIFY(!ui->item(QStringLiteral("csPlus"))->isEnabled());
        QVERIFY(!ui->item(QStringLiteral("csSend"))->isEnabled());
        QCOMPARE(ui->item(QStringLiteral("csPlus"))->opacity(), 0.45);
        // Idle: a faint amber border and a grey dot.
        const QColor amber = ui->theme.primary();
        QCOMPARE(colorOf(ui->item(QStringLiteral("csStatusDot")), "color"), ui->theme.textSecondary());
        // "border" is a grouped QML property, so it comes back as an object whose own "color" is
        // then read.
        const QColor border = ui->item(QStringLiteral("supportPanel"))
                                  ->property("border")
                                  .value<QObject*>()
                                  ->property("color")
                                  .value<QColor>();
        // rgb() ignores transparency, so the hue is compared here and the faintness separately
        // through the alpha value.
        QCOMPARE(border.rgb(), amber.rgb());
        QVERIFY(border.alphaF() < 0.5);
    }

    void borderAndDotFollowTheLinkAndTheDrawerCloses()
    {
        auto ui = openDesk();
        QVERIFY(ui);
        QQuickItem* panel = ui->item(QStringLiteral("supportPanel"));
        QQuickItem* dot = ui->item(QStringLiteral("csStatusDot"));
        // Reads the colour on each call, because it changes with the link during the test.
        const auto border = [panel] {
            return panel->property("border").value<QObject*>()->property("color").value<QColor>();
        };
        QCOMPARE(border(), ui->theme.success());
        QCOMPARE(colorOf(dot, "color"), ui->theme.success());

        // No "times" is given, and the fault stays until the reset below, so the link remains
        // dropped while both colours are compared.
        QVERIFY(sim.addFault({{"route", "cs/poll"}, {"status", 500}}));
        QTRY_COMPARE_WITH_TIMEOUT(ui->app.csLink(), QStringLiteral("drop"), 10000);
        QCOMPARE(border(), ui->theme.primary());
        QCOMPARE(colorOf(dot, "color"), ui->theme.primary());
        QVERIFY(sim.reset());

        // The scrim outside the window closes the drawer; so does "×".
        ui->clickAt(ui->item(QStringLiteral("supportDrawer")), QPointF(40, 200));
        QVERIFY(!ui->app.csOpen());
        // The open flag drops at once, but the item may stay visible while it closes, so this one
        // is waited for.
        QTRY_VERIFY(!ui->item(QStringLiteral("supportDrawer"))->isVisible());
        ui->app.openCsDesk();
        QTRY_VERIFY(ui->item(QStringLiteral("supportDrawer"))->isVisible());
        // Waits until the panel rests 20 pixels from the right edge; clicking "×" while it slides
        // could miss. In a window 1200 wide with a panel of 400, that is x = 780.
        QTRY_COMPARE(panel->property("x").toReal(), ui->window->width() - 20 - panel->width());
        ui->click(ui->item(QStringLiteral("csClose")));
        QVERIFY(!ui->app.csOpen());
        QCOMPARE(ui->app.csLink(), QStringLiteral("idle"));
    }

    // Text, picture and file bubbles in both looks, written beside the built programs for a look.
    void picturesInBothLooks()
    {
        const QString folder = qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/../screenshots");
        QVERIFY(QDir().mkpath(folder));
        QColor panelFace[2];
        const QStringList looks{QStringLiteral("dark"), QStringLiteral("light")};
        for (int i = 0; i < looks.size(); ++i) {
            // Each look gets a new window and a new sign-in. init() runs once per test, so the
            // simulator is not reset between the two passes.
            auto ui = openDesk(kCustomer, QStringLiteral("cust-pw"), looks[i]);
            QVERIFY(ui);
            ui->app.sendCsText(QStringLiteral("你好，3 号机黑屏了"));
            QTRY_VERIFY(!ui->app.csBusy());
            QVERIFY(deskWrites(*ui, QStringLiteral("text")));
            const qint64 picture = deskWrites(*ui, QStringLiteral("image"));
            QVERIFY(picture);
            QVERIFY(deskWrites(*ui, QStringLiteral("file")));
            QQuickItem* image = kvtest::findItem(message(*ui, picture), QStringLiteral("csPicture"));
            QTRY_COMPARE(image->property("status").toInt(), 1);
            QTRY_VERIFY(list(*ui)->property("atYEnd").toBool());
            QTest::qWait(300);  // the open and scroll animations end
            const QImage shot = ui->window->grabWindow();
            QVERIFY(shot.save(folder + QStringLiteral("/support-drawer-%1.png").arg(looks[i])));
            QQuickItem* panel = ui->item(QStringLiteral("supportPanel"));
            // Takes one pixel of the panel's face, 60 pixels right of its middle and 24 below its
            // top. For a panel 400 wide at x = 780, that is x = 1040. Scene coordinates match
            // image pixels when the device pixel ratio is 1.
            panelFace[i] =
                shot.pixelColor(panel->mapToScene(QPointF(panel->width() / 2, 24)).toPoint() + QPoint(60, 0));
            QCOMPARE(panelFace[i], ui->theme.cardBg());
        }
        // The two faces must differ; otherwise both pictures would show the same look.
        QVERIFY(panelFace[0] != panelFace[1]);
    }
};

// With Qt Widgets in the build this creates a QApplication, which the cast in initTestCase()
// depends on. The .moc include is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestSupportDrawer)
#include "tst_support_drawer.moc"
