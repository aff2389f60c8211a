// The cast window's chrome commands on the offscreen platform, against kv-sim: the dark menus
// (placement, choice, closing without one), the pin, the chips and the close button, the side
// buttons' device commands and rotation, the paste and its limits, the clipboard prompt, the boxes
// shown without a shell, the package dialog, and the offers to a shell window (a window titled
// "Vantorin…" of this process that takes or declines them) while group sync is on.
#include "box_watcher.h"
#include "cast/net/json_read.h"
#include "cast/session/cast_messages.h"
#include "cast/session/cast_state.h"
#include "cast/session/group_sync.h"
#include "cast/ui/app_commands.h"
#include "cast/ui/cast_commands.h"
#include "cast/ui/cast_window.h"
#include "cast/ui/chrome_click.h"
#include "cast/ui/clipboard_text.h"
#include "cast/ui/dark_menu.h"
#include "cast/ui/pkg_picker.h"
#include "recorded_request.h"
#include "sim_process.h"
#include "tests/platform/win/recorder.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace kvcast;
using namespace kvtest;

Q_DECLARE_METATYPE(kv::win::Rect)
Q_DECLARE_METATYPE(kv::win::Point)

namespace {

// Shared between the tests and the callbacks registered in initTestCase. A default-constructed
// value is the neutral state: nothing recorded and a shell that declines every offer.
struct Fixture {
    // Returned by the status hook at each call, so a test changes it before opening the menu that
    // is to show it.
    ChromeStatus status;
    std::vector<Msg> passedOn;  // messages the window passed to the rest of the viewer
    // The full JSON text is kept here, so that a test can compare the whole message and not just
    // its command name.
    QStringList shellCtrl;  // "ctrl" messages the shell window received
    std::vector<std::string> shellCmds;  // the other commands
    // Decides the shell window's answer to WM_COPYDATA: true gives 1 (taken), false gives 0
    // (declined), after which the viewer is expected to act on its own.
    bool shellTakes = false;
};

// Global because the hooks capture nothing and outlive a single test; init assigns a fresh value
// instead of registering the hooks again.
Fixture fixture;

// Counts the WM_COMMAND messages in passedOn whose low word is the id. The hook records a message
// before handling it, so commands that were carried out count too.
int commandsPosted(int id)
{
    return int(std::count_if(fixture.passedOn.begin(), fixture.passedOn.end(),
                             [id](const Msg& m) { return m.message == WM_COMMAND && loWord(m.wParam) == id; }));
}

// Runs the action once the window that find gives is there: menus and dialogs run a nested loop
// inside the call that opens them.
void whenOpen(std::function<Hwnd()> find, std::function<void(Hwnd)> action)
{
    // The timer has no parent and polls until find returns a window. An action that captures
    // locals by reference therefore needs the window to open before the test function returns.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, find, action] {
        if (const Hwnd window = find()) {
            // Stopped before the action runs: the action may itself spin the event loop, and
            // another tick would run it a second time. deleteLater is used because this code runs
            // inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            action(window);
        }
    });
    poll->start();
}

// Must be called before the click that opens the menu, since that click returns only after the
// menu has closed.
void whenMenuOpens(std::function<void(Hwnd menu)> action)
{
    whenOpen(openDarkMenu, std::move(action));
}

// Returns 0 while the dialog is missing or still hidden, so whenOpen goes on polling until it can
// really be clicked.
Hwnd shownPackageDialog()
{
    const Hwnd dialog = findWindow(std::string("KvPcPkgPick"), std::nullopt);
    return dialog && isWindowVisible(dialog) ? dialog : 0;
}

// The centre of a menu item in the menu's client coordinates (items from y 8, 40 high, 9 per separator).
QPoint itemCentre(int index, int separatorsBefore = 0)
{
    // x 100 is the middle of the 200 px wide menu. Example: item 4 with one separator above it
    // gives y = 8 + 160 + 9 + 20 = 197.
    return QPoint(100, 8 + 40 * index + 9 * separatorsBefore + 20);
}

// Sends a full move, press and release at one point. The client position is converted first
// because sendMouse is given global coordinates.
void clickItem(Hwnd menu, QPoint client)
{
    const QPoint global = toGlobal(menu, client.x(), client.y());
    sendMouse(menu, QEvent::MouseMove, global);
    sendMouse(menu, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    sendMouse(menu, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}

Rect windowRect(Hwnd h)
{
    Rect r;
    getWindowRect(h, r);
    return r;
}

QPoint centreOf(const Rect& r)
{
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

}  // namespace

// The test functions are private slots, which Qt Test runs by itself; the helpers below sit in a
// plain private section so that they are not taken for tests. The shell window and the simulator
// live for the whole run, while m_window and m_boxes are replaced for each test.
class tst_ChromeCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void menuPlacement_data();
    void menuPlacement();
    void menuOpensToTheLeftNearTheRightEdge();
    void qualityMenuChecksTheLevelAndPostsTheChoice();
    void menuClosesWithoutAChoice_data();
    void menuClosesWithoutAChoice();
    void chromePartsTakeTheirClicks_data();
    void chromePartsTakeTheirClicks();
    void pinTogglesTopmost();
    void closeButtonDestroysTheWindow();
    void sideButtonCommands_data();
    void sideButtonCommands();
    void rotationTurnsTheDevice();
    void pasteLengths_data();
    void pasteLengths();
    void clipboardPromptCut_data();
    void clipboardPromptCut();
    void clipboardPrompt_data();
    void clipboardPrompt();
    void boxesWithoutAShell();
    void packageDialogInstalls_data();
    void packageDialogInstalls();
    void packageDialogNeedsASelection();
    void offersToTheShellWhileSynced_data();
    void offersToTheShellWhileSynced();
    void appCommandsGoToTheShellFirst_data();
    void appCommandsGoToTheShellFirst();

private:
    QString ctrlText(const QString& action, const QString& extra) const;
    QJsonArray requestsTo(const QString& route);
    void clickChrome(const Rect& part);

    std::unique_ptr<SimProcess> m_sim;
    std::unique_ptr<BoxWatcher> m_boxes;
    std::shared_ptr<Recorder> m_shellRec;
    Hwnd m_shell = 0;
    Hwnd m_window = 0;
};

// The order matters: the simulator has to run before a token can be fetched, and the token is
// needed for the device list that supplies the sbid. The window classes must be registered before
// init creates the first cast window.
void tst_ChromeCommands::initTestCase()
{
    int argc = 0;
    startup(argc, nullptr);
    m_sim = std::make_unique<SimProcess>(SimOptions{.staff = {{"ops", "pw-ops"}}, .devices = 3});
    QVERIFY2(m_sim->start(), qPrintable(m_sim->errorString()));
    const QString token = m_sim->staffToken("ops", "pw-ops");
    const auto list = SimProcess::post(m_sim->adminBase() + "/ops.device.list.json", "page=1",
                                       "application/x-www-form-urlencoded", {{"token", token.toUtf8()}});
    CastConfig& config = castConfig();
    config.apiBase = m_sim->adminBase().toStdString();
    config.token = token.toStdString();
    // The first listed device becomes the target for the whole run; its numeric devId is kept as
    // text, and the tests later expect that same text in the "ids" field and in the shell
    // messages.
    config.sbid = std::to_string(list.json["data"]["list"][0]["devId"].toInteger());
    config.role = "staff";

    CastWindowHooks hooks;
    hooks.status = [] { return fixture.status; };
    hooks.chromeClick = handleChromeClick;
    // Plays the part of the rest of the viewer: it records every message it gets, then runs cast
    // commands, opens the package picker on WM_CAST_PKG_LIST and leaves the rest to defWindowProc.
    // Without the command branch a chosen menu item would be recorded but would send no request.
    hooks.otherMessages = [](Hwnd h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        fixture.passedOn.push_back({h, m, w, l});
        // A command that runCastCommand does not recognise falls through to the default handling.
        if (m == WM_COMMAND && runCastCommand(h, loWord(w)))
            return 0;
        if (m == WM_CAST_PKG_LIST) {
            showPackagePicker(h);
            return 0;
        }
        return defWindowProc(h, m, w, l);
    };
    QVERIFY(registerCastWindowClasses(std::move(hooks)));

    // The shell: its window answers 1 to a message it takes.
    m_shellRec = std::make_shared<Recorder>();
    // Handles WM_COPYDATA only; an empty optional means this handler has no answer of its own for
    // the message.
    m_shellRec->handler = [](Hwnd, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_COPYDATA)
            return std::nullopt;
        const auto* block = reinterpret_cast<const CopyDataStruct*>(l);
        // The text is built with the explicit byte count, so the block need not end in a zero
        // byte.
        const std::string text(static_cast<const char*>(block->lpData), block->cbData);
        if (jsonString(text, "cmd") == "ctrl")
            fixture.shellCtrl << QString::fromStdString(text);
        else
            fixture.shellCmds.push_back(jsonString(text, "cmd"));
        // The message is recorded before this answer, so a declined offer is visible to the tests
        // as well.
        return fixture.shellTakes ? 1 : 0;
    };
    // The title has to start with "Vantorin" for the viewer to find this window as its shell, and
    // the window stays up for the whole run. Tests that need "no shell" rely on it declining, not
    // on its absence.
    m_shell = createWindow(0, registerRecorderClass(m_shellRec), "Vantorin 云机", WS_POPUP | WS_VISIBLE, 1500, 600, 200,
                           100, 0, 0, nullptr);
    QVERIFY(m_shell);
}

// Builds the exact text expected in shellCtrl. The comparison is on text and not on parsed JSON,
// so the order of the fields and the lack of spaces count. A non-empty extra gets its leading
// comma here and must be passed without one.
QString tst_ChromeCommands::ctrlText(const QString& action, const QString& extra) const
{
    return QStringLiteral(R"({"cmd":"ctrl","sync":1,"action":"%1","sbid":"%2"%3})")
        .arg(action, QString::fromStdString(castConfig().sbid), extra.isEmpty() ? QString() : "," + extra);
}

// Clears what the previous test may have left: recorded messages, the sync flag and the
// simulator's requests and faults. The box watcher is in place before the window exists, so a box
// shown during creation would be caught too.
void tst_ChromeCommands::init()
{
    fixture = Fixture{};
    takeGroupSync(false);
    QVERIFY(m_sim->reset());
    m_boxes = std::make_unique<BoxWatcher>();
    m_window = createCastWindow(castConfig().sbid);
    QVERIFY(m_window);
    // A global of the viewer, pointed at the new window each time because the previous test's
    // handle is already destroyed.
    mainWindow = m_window;
}

void tst_ChromeCommands::cleanupTestCase()
{
    if (isWindow(m_shell))
        destroyWindow(m_shell);
}

// The check is needed because closeButtonDestroysTheWindow has already destroyed the window by the
// time this runs.
void tst_ChromeCommands::cleanup()
{
    m_boxes.reset();
    if (isWindow(m_window))
        destroyWindow(m_window);
}

QJsonArray tst_ChromeCommands::requestsTo(const QString& route)
{
    return m_sim->requests(route);
}

// Calls the click handler directly with the centre of the part in client coordinates, with no
// mouse events involved. It returns after any menu opened by the click has closed. A failed
// QVERIFY here marks the test as failed but leaves only this helper, so the caller carries on.
void tst_ChromeCommands::clickChrome(const Rect& part)
{
    const QPoint c = centreOf(part);
    QVERIFY(handleChromeClick(m_window, c.x(), c.y()));
}

void tst_ChromeCommands::menuPlacement_data()
{
    // Point can be a data column only because it is declared as a metatype at the top of the file.
    QTest::addColumn<Point>("screen");
    QTest::addColumn<int>("height");
    QTest::addColumn<Point>("expected");
    // Work area (0, 0, 1920, 1040).
    QTest::newRow("room on the right and below") << Point{400, 100} << 285 << Point{404, 100};
    // The menu is 200 wide and stands 4 px off the anchor. To the right it would end at 1720 + 4 +
    // 200 = 1924, past 1920, so it goes to 1720 - 4 - 200 = 1516.
    QTest::newRow("right edge: opens to the left") << Point{1720, 100} << 285 << Point{1516, 100};
    // The boundary case: 1716 + 4 + 200 = 1920 touches the edge exactly and still counts as
    // fitting.
    QTest::newRow("just fits on the right") << Point{1716, 100} << 285 << Point{1720, 100};
    // 900 + 285 = 1185 exceeds 1040, so the top moves up to 1040 - 285 = 755.
    QTest::newRow("bottom edge: moved up") << Point{400, 900} << 285 << Point{404, 755};
    // Moving up would give 1040 - 1200 = -160; the position is held at the top of the work area,
    // so the first items stay reachable.
    QTest::newRow("taller than the work area: at its top") << Point{400, 900} << 1200 << Point{404, 0};
}

void tst_ChromeCommands::menuPlacement()
{
    QFETCH(Point, screen);
    QFETCH(int, height);
    QFETCH(Point, expected);
    QCOMPARE(darkMenuPosition(Rect{0, 0, 1920, 1040}, screen, height), expected);
}

void tst_ChromeCommands::menuOpensToTheLeftNearTheRightEdge()
{
    Rect work;
    QVERIFY(getWorkArea(m_window, work));
    // Close enough to the right edge that the menu and its gap do not fit beside the button.
    // SWP_NOSIZE makes the two zero sizes ignored.
    setWindowPos(m_window, 0, work.right - 390, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const Rect button = castWindowState().layout.buttons[0];
    Rect menuRect;
    bool topmostTool = false;
    // The menu's rectangle and flags are read in here because the window no longer exists once
    // clickChrome returns.
    whenMenuOpens([&](Hwnd menu) {
        getWindowRect(menu, menuRect);
        topmostTool = isTopmost(menu) && getOwner(menu) == m_window;
        QTest::keyClick(qtWidget(menu), Qt::Key_Escape);
    });
    clickChrome(button);
    // The menu hangs from a point 2 px right of the button, level with its top. Opened to the
    // left, it spans 204 to 4 px before that point. Its height of 225 is 8 px of margin at each
    // end, five rows of 40 and one separator of 9.
    Point anchor{button.right + 2, button.top};
    clientToScreen(m_window, anchor);
    // The device menu: six items, one separator.
    QCOMPARE(menuRect, (Rect{anchor.x - 204, anchor.y, anchor.x - 4, anchor.y + 16 + 5 * 40 + 9}));
    QVERIFY(topmostTool);
    QVERIFY(!openDarkMenu());
    // Screenshot is used as a sample command: Esc must not post an item of the menu.
    QCOMPARE(commandsPosted(kCmdScreenshot), 0);
}

void tst_ChromeCommands::qualityMenuChecksTheLevelAndPostsTheChoice()
{
    // Has to be set before the click, as the menu takes its check mark from the status. Level 2
    // belongs to the third row, counted from 0.
    fixture.status.qualityLevel = 2;
    QImage shown;
    whenMenuOpens([&](Hwnd menu) {
        // Hovering repaints; the picture is taken once the hovered band shows.
        sendMouse(menu, QEvent::MouseMove, toGlobal(menu, 100, itemCentre(0).y()));
        // Pixel (6, 28) lies inside the first row but left of where the text is looked for, so its
        // colour shows the hover band alone. Waiting for it makes sure the repaint has happened
        // before the picture is taken.
        QTRY_VERIFY(printWindow(menu).pixel(6, itemCentre(0).y()) == qRgb(0x2A, 0x34, 0x44));
        shown = printWindow(menu);
        clickItem(menu, itemCentre(0));
    });
    clickChrome(castWindowState().layout.qualityChip);
    // Stops here if the menu never came up, before any pixel of a null image is read.
    QVERIFY(!shown.isNull());
    // Three rows of 40 and the 8 px margins at top and bottom give 136.
    QCOMPARE(shown.size(), QSize(200, 16 + 3 * 40));
    QCOMPARE(shown.pixel(0, 0), qRgb(0x30, 0x36, 0x40));  // border
    QCOMPARE(shown.pixel(100, 3), qRgb(0x1E, 0x25, 0x30));  // background
    // The check mark sits on the current level only, in the highlight.
    auto checkPixels = [&](int row) {
        int n = 0;
        // Looks through the row's 40 lines in the strip from x 174 to 191 and counts pixels near
        // the highlight colour. The tolerance of 24 per channel lets the softened edges of the
        // mark count in part, and more than 5 hits are asked for so that stray pixels do not pass
        // as a mark.
        for (int y = 8 + 40 * row; y < 8 + 40 * row + 40; ++y)
            for (int x = 200 - 26; x < 200 - 8; ++x)
                n += qAbs(qRed(shown.pixel(x, y)) - 0xF2) < 24 && qAbs(qGreen(shown.pixel(x, y)) - 0xC6) < 24;
        return n;
    };
    QVERIFY(checkPixels(2) > 5);
    QCOMPARE(checkPixels(1), 0);
    // Waited for because the choice is posted and reaches the hook only once the event loop runs.
    // Exactly one is expected, so a command posted twice fails.
    QTRY_COMPARE(commandsPosted(kCmdQualityLow), 1);
}

void tst_ChromeCommands::menuClosesWithoutAChoice_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "escape";
    QTest::newRow("right press outside, not delivered") << "right-press-outside";
    QTest::newRow("left press on the cast window") << "left-press-outside";
    QTest::newRow("another window activated") << "deactivate";
    QTest::newRow("a press on the separator chooses nothing, Esc closes") << "separator";
}

void tst_ChromeCommands::menuClosesWithoutAChoice()
{
    QFETCH(QString, how);
    Hwnd other = 0;
    auto rec = std::make_shared<Recorder>();
    whenMenuOpens([&](Hwnd menu) {
        // Drops the messages from creating the window and opening the menu, so that the check at
        // the end sees only what closing it caused.
        fixture.passedOn.clear();
        if (how == "escape") {
            QTest::keyClick(qtWidget(menu), Qt::Key_Escape);
        } else if (how == "right-press-outside" || how == "left-press-outside") {
            // Aimed at the video child, not at the menu: the press has to close the menu from
            // outside.
            QTest::mouseClick(qtWidget(castVideoChild()), how[0] == 'r' ? Qt::RightButton : Qt::LeftButton, {},
                              QPoint(50, 50));
        } else if (how == "deactivate") {
            other = createWindow(0, registerRecorderClass(rec), "other", WS_POPUP | WS_VISIBLE, 900, 500, 100, 100, 0,
                                 0, nullptr);
            setForegroundWindow(other);
        } else {
            // y = 8 + 120 + 4 = 132 falls in the separator that follows the first three rows and
            // covers 128 to 136. The menu must survive this click, so Esc is still needed to end
            // its loop.
            clickItem(menu, QPoint(100, 8 + 3 * 40 + 4));
            QVERIFY(isWindow(menu));
            QTest::keyClick(qtWidget(menu), Qt::Key_Escape);
        }
    });
    clickChrome(castWindowState().layout.buttons[0]);
    QVERIFY(!openDarkMenu());
    // Delivers anything still posted, so that a command sent by mistake is recorded before the
    // check.
    QCoreApplication::processEvents();
    // No way of closing may choose an item, and the right press that closes the menu must not go
    // on to the window beneath.
    for (const Msg& m : fixture.passedOn)
        QVERIFY2(m.message != WM_COMMAND && m.message != WM_RBUTTONDOWN, qPrintable(QString::number(m.message, 16)));
    QVERIFY(isWindow(m_window));
    if (other)
        destroyWindow(other);
}

void tst_ChromeCommands::chromePartsTakeTheirClicks_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("taken");
    QTest::newRow("master chip") << "master" << true;
    QTest::newRow("sync chip") << "sync" << true;
    QTest::newRow("title text") << "title" << false;
    // Taken 20 px below the fifth button, inside its column, where the click must not be claimed
    // by the button above.
    QTest::newRow("side column below the buttons") << "column" << false;
    QTest::newRow("video area") << "video" << false;
}

void tst_ChromeCommands::chromePartsTakeTheirClicks()
{
    QFETCH(QString, part);
    QFETCH(bool, taken);
    const ChromeLayout& layout = castWindowState().layout;
    QPoint p;
    if (part == "master")
        p = centreOf(layout.masterChip);
    else if (part == "sync")
        p = centreOf(layout.syncChip);
    else if (part == "title")
        p = centreOf(layout.title);
    else if (part == "column")
        p = QPoint(layout.buttons[4].left + 10, layout.buttons[4].bottom + 20);
    else
        p = QPoint(100, 200);
    // Kept so that the test also shows that none of these clicks moves or resizes the window.
    const Rect before = windowRect(m_window);
    // The return value tells whether the chrome used the click; false leaves it to the caller.
    QCOMPARE(handleChromeClick(m_window, p.x(), p.y()), taken);
    QCOMPARE(windowRect(m_window), before);
    QVERIFY(isWindow(m_window) && !openDarkMenu());
    // The only cast window: the sync chip asks the shell and sync stays off until it answers.
    QCOMPARE(fixture.shellCmds, part == "sync" ? std::vector<std::string>{"sync_on"} : std::vector<std::string>{});
    // The fixture's shell declines by default, so asking it must not turn the flag on in advance.
    QVERIFY(!groupSyncFlag());
    QVERIFY(m_sim->requests().isEmpty());
}

void tst_ChromeCommands::pinTogglesTopmost()
{
    // Compared after both clicks: changing the topmost state must touch neither position nor size.
    const Rect before = windowRect(m_window);
    QVERIFY(!isTopmost(m_window));
    clickChrome(castWindowState().layout.pin);
    // The window's own state and the platform's flag are checked separately, since one could
    // change without the other.
    QVERIFY(castWindowState().topmost);
    QVERIFY(isTopmost(m_window));
    QCOMPARE(windowRect(m_window), before);
    clickChrome(castWindowState().layout.pin);
    QVERIFY(!castWindowState().topmost);
    QVERIFY(!isTopmost(m_window));
    QCOMPARE(windowRect(m_window), before);
}

void tst_ChromeCommands::closeButtonDestroysTheWindow()
{
    clickChrome(castWindowState().layout.closeButton);
    QVERIFY(!isWindow(m_window));
}

void tst_ChromeCommands::sideButtonCommands_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("item");  // menu item to pick, -1 for a button without a menu
    QTest::addColumn<int>("separators");
    QTest::addColumn<QString>("route");
    // For rows with item -1 the click itself must send the command. The others open the menu of
    // button 0 first, and items after its separator need a separator count of 1 to be hit in the
    // middle.
    QTest::newRow("主页") << 5 << -1 << 0 << "device.home.json";
    QTest::newRow("多任务") << 6 << -1 << 0 << "device.two_home.json";
    QTest::newRow("设置 / 清理后台") << 0 << 1 << 0 << "device.two_home.json";
    QTest::newRow("设置 / 重启云机") << 0 << 3 << 1 << "device.reboot.json";
    QTest::newRow("设置 / 控制中心") << 0 << 4 << 1 << "device.control_center_show.json";
}

void tst_ChromeCommands::sideButtonCommands()
{
    QFETCH(int, button);
    QFETCH(int, item);
    QFETCH(int, separators);
    QFETCH(QString, route);
    // Registered only for buttons with a menu. For the others the timer would never find one and
    // would go on polling into later tests.
    if (item >= 0)
        whenMenuOpens([&](Hwnd menu) { clickItem(menu, itemCentre(item, separators)); });
    clickChrome(castWindowState().layout.buttons[std::size_t(button)]);
    QTRY_COMPARE(requestsTo(route).size(), 1);
    // The total is checked as well as the route, so an extra request to some other route fails the
    // test.
    QCOMPARE(m_sim->requests().size(), 1);
    QCOMPARE(recordedValue(requestsTo(route).first().toObject(), "ids"), QString::fromStdString(castConfig().sbid));
}

void tst_ChromeCommands::rotationTurnsTheDevice()
{
    // Also while sync is on: the orientation follows this window only.
    takeGroupSync(true);
    // With sync on and a shell that takes everything, an offered rotation would end up in
    // shellCtrl and never reach the simulator. The checks at the end show the opposite.
    fixture.shellTakes = true;
    const Rect portrait = windowRect(m_window);
    clickChrome(castWindowState().layout.buttons[3]);
    QVERIFY(castWindowState().geometry.landscape);
    // Only the width is checked: the portrait height less 36 plus 50 ties the landscape width to
    // the old height.
    QCOMPARE(windowRect(m_window).width(), portrait.height() - 36 + 50);
    clickChrome(castWindowState().layout.buttons[3]);
    QVERIFY(!castWindowState().geometry.landscape);
    QCOMPARE(windowRect(m_window), portrait);
    QStringList routes;
    for (const QJsonValue& r : m_sim->requests())
        routes << r["route"].toString();
    // The order is part of the check: turning to landscape unlocks the orientation and turning
    // back locks it.
    QCOMPARE(routes, QStringList({"device.unlock_orientation.json", "device.lock_orientation.json"}));
    QVERIFY(fixture.shellCtrl.isEmpty());
}

// The limit is 16,000 UTF-16 units after trimming, not characters or bytes. Each emoji is a
// surrogate pair, so 8,000 of them make exactly 16,000 and one more letter goes over. The row with
// blanks holds 16,004 units untrimmed and still passes.
void tst_ChromeCommands::pasteLengths_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("box");  // empty: accepted and pasted
    const QString emoji = QString::fromUtf8("😀");
    QTest::newRow("16,000 units") << QString(16000, 'a') << "";
    QTest::newRow("16,001 units") << QString(16001, 'a') << "粘贴文本过长（上限约 16KB）";
    QTest::newRow("8,000 characters outside the BMP: 16,000 units") << emoji.repeated(8000) << "";
    QTest::newRow("8,000 outside the BMP and one more") << emoji.repeated(8000) + "a"
                                                        << "粘贴文本过长（上限约 16KB）";
    QTest::newRow("blanks around do not count") << " \t" + QString(16000, 'b') + "\r\n"
                                                << "";
    QTest::newRow("only blanks") << " \t\r\n "
                                 << "剪贴板为空，请先复制要粘贴的文字";
}

void tst_ChromeCommands::pasteLengths()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, box);
    QVERIFY(setClipboardText(clipboard.toStdString()));
    // The refusals' boxes show on the UI thread, inside the click.
    m_boxes->answerNext(QMessageBox::Ok);
    // For the accepted rows no box appears, so the answer queued above stays unused until the
    // second click further down.
    clickChrome(castWindowState().layout.buttons[4]);
    if (!box.isEmpty()) {
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->shown.first().text, box);
        QCOMPARE(m_boxes->shown.first().title, "粘贴到云机");
        // A refused text must be stopped in the viewer, before any request is made.
        QVERIFY(m_sim->requests().isEmpty());
        return;
    }
    QTRY_COMPARE(requestsTo("device.paste.json").size(), 1);
    // Checks what the simulated device received, not just that a request was sent. The blanks
    // around the text are gone there as well.
    QTRY_COMPARE(
        m_sim->inspect("screen?sbid=" + QString::fromStdString(castConfig().sbid)).at(0)["pastedText"].toString(),
        clipboard.trimmed());
    // A successful paste shows nothing: the next box is the one an empty clipboard brings.
    setClipboardText("");
    clickChrome(castWindowState().layout.buttons[4]);
    // The count is over the whole test: one box in total means that the paste before it showed
    // none.
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->shown.first().text, "剪贴板为空，请先复制要粘贴的文字");
}

// At most 1023 UTF-16 units are kept, and a surrogate pair is never split. With 1022 letters and
// an emoji the cut would fall between the pair's halves, so both go and 1022 remain. With 1021
// letters the pair fills the last two places and only the "b" is lost.
void tst_ChromeCommands::clipboardPromptCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    const QString emoji = QString::fromUtf8("😀");
    QTest::newRow("1023 units stay") << QString(1023, 'a') << 1023;
    QTest::newRow("1024 units: cut to 1023") << QString(1024, 'a') << 1023;
    QTest::newRow("a pair across the cut goes whole") << QString(1022, 'a') + emoji << 1022;
    QTest::newRow("a pair just inside stays") << QString(1021, 'a') + emoji + "b" << 1023;
}

void tst_ChromeCommands::clipboardPromptCut()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    const std::u16string cut = cutUtf16(text.toStdU16String(), kPromptClipboardUnits);
    QCOMPARE(int(cut.size()), units);
    // The result must be a plain prefix of the text: nothing is replaced or appended at the cut.
    QCOMPARE(QString::fromStdU16String(cut), text.left(units));
}

void tst_ChromeCommands::clipboardPrompt_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ok");
    // The prompt shows the clipboard as it is, blanks included, while the returned text is
    // trimmed. A truly empty clipboard gets its own line instead.
    QTest::addColumn<QString>("current");  // the line that shows the clipboard in the prompt
    QTest::addColumn<QString>("text");
    QTest::newRow("OK: trimmed") << " \tcom.example.app\r\n"
                                 << int(QMessageBox::Ok) << true << "\n当前： \tcom.example.app\r\n"
                                 << "com.example.app";
    QTest::newRow("Cancel") << "com.example.app" << int(QMessageBox::Cancel) << false << "\n当前：com.example.app"
                            << "";
    QTest::newRow("empty clipboard, OK") << "" << int(QMessageBox::Ok) << false << "\n（当前剪贴板为空）"
                                         << "";
    QTest::newRow("blanks only, OK") << "  \n"
                                     << int(QMessageBox::Ok) << false << "\n当前：  \n"
                                     << "";
}

void tst_ChromeCommands::clipboardPrompt()
{
    QFETCH(QString, clipboard);
    QFETCH(int, answer);
    QFETCH(bool, ok);
    QFETCH(QString, current);
    QFETCH(QString, text);
    setClipboardText(clipboard.toStdString());
    m_boxes->answerNext(QMessageBox::StandardButton(answer));
    // OK with nothing usable on the clipboard brings a second box, a warning, and the call still
    // returns false. Cancel also returns false, but with no second box.
    const bool emptyAfterOk = !ok && answer == QMessageBox::Ok;
    // The second answer has to be queued before the call, because both boxes open and close inside
    // it.
    if (emptyAfterOk)
        m_boxes->answerNext(QMessageBox::Ok);
    std::string got;
    QCOMPARE(promptClipboardText(m_window, "启动应用", "请先复制 Bundle ID / 包名到剪贴板", got), ok);
    QCOMPARE(QString::fromStdString(got), text);
    QCOMPARE(m_boxes->shown.first().title, "启动应用");
    QCOMPARE(m_boxes->shown.first().icon, QMessageBox::Question);
    QCOMPARE(m_boxes->shown.first().text,
             "请先复制 Bundle ID / 包名到剪贴板\n\n将使用剪贴板内容；请先复制 URL/包名后点确定。" + current);
    QCOMPARE(m_boxes->shown.size(), emptyAfterOk ? 2 : 1);
    if (emptyAfterOk) {
        QCOMPARE(m_boxes->shown.last().text, "剪贴板无有效内容");
        QCOMPARE(m_boxes->shown.last().title, "启动应用");
        QCOMPARE(m_boxes->shown.last().icon, QMessageBox::Warning);
    }
}

// The shell window exists but declines each command, which sends the viewer down its own path. The
// three parts share one fixture and one watcher, so the counts of boxes and commands add up from
// part to part.
void tst_ChromeCommands::boxesWithoutAShell()
{
    whenMenuOpens([&](Hwnd menu) { clickItem(menu, itemCentre(3)); });  // 应用 / 我的
    m_boxes->answerNext(QMessageBox::Ok);
    clickChrome(castWindowState().layout.buttons[1]);
    QTRY_COMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(fixture.shellCmds, std::vector<std::string>{"my_apps"});
    QCOMPARE(m_boxes->shown.first().text, "我的需要在主程序里打开。");
    QCOMPARE(m_boxes->shown.first().title, "我的");

    // No package on any shelf: every shelf refused.
    QVERIFY(m_sim->addFault({{"route", "pkgs/list.json"}, {"status", 500}}));
    m_boxes->answerNext(QMessageBox::Ok);
    runAppCommand(m_window, "install");
    QTRY_COMPARE(m_boxes->shown.size(), 2);
    QCOMPARE(m_boxes->shown.last().text, "货架没有可装的包。请先到安装包库上传 .deb / .ipa，再回来选包安装。");
    QCOMPARE(m_boxes->shown.last().title, "安装应用");
    // One request per shelf: a failing shelf does not stop the others from being asked, and the
    // box appears once, not per shelf.
    QCOMPARE(requestsTo("pkgs/list.json").size(), 3);

    // 启动应用 without a shell goes through the clipboard prompt, then this device's request.
    setClipboardText("com.example.notes");
    m_boxes->answerNext(QMessageBox::Ok);
    // The answer queued above confirms the clipboard prompt, whose text then becomes the bundleid.
    runAppCommand(m_window, "run_app");
    QTRY_COMPARE(requestsTo("device.run_app.json").size(), 1);
    QCOMPARE(recordedValue(requestsTo("device.run_app.json").first().toObject(), "bundleid"), "com.example.notes");
    // Each command was offered to the shell once, in order, before the viewer did the work itself.
    QCOMPARE(fixture.shellCmds, (std::vector<std::string>{"my_apps", "pkg_pick", "run_prompt"}));
}

void tst_ChromeCommands::packageDialogInstalls_data()
{
    // The row is the entry's place in the combined list of all shelves; the lines compared below
    // show that order. Row 3 has no profile in its line, so its route has to follow from the .ipa
    // ending of the key.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("key");
    QTest::newRow("an ipa by its profile") << 0 << false << "device.install_app.json"
                                           << "pkgs/public/wechat-clone.ipa";
    QTest::newRow("a plug-in, double-clicked") << 2 << true << "device.install_plugin.json"
                                               << "pkgs/base/core-helper.plug";
    QTest::newRow("an ipa by its key, no profile") << 3 << false << "device.install_app.json"
                                                   << "pkgs/mine/tool.ipa";
}

void tst_ChromeCommands::packageDialogInstalls()
{
    QFETCH(int, row);
    QFETCH(bool, doubleClick);
    QFETCH(QString, route);
    QFETCH(QString, key);
    // The first shelf answers late: a second 安装应用 meanwhile starts no second load.
    QVERIFY(m_sim->addFault({{"route", "pkgs/list.json"}, {"delayMs", 300}, {"times", 1}}));
    QStringList lines;
    bool ownerDisabled = false;
    whenOpen(shownPackageDialog, [&](Hwnd dialog) {
        // Read while the dialog is open: the cast window must be disabled then and enabled again
        // after the dialog closes.
        ownerDisabled = !isWindowEnabled(m_window);
        auto* list = qobject_cast<QListWidget*>(qtWidget(getDlgItem(dialog, 101)));
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        // visualItemRect is in viewport coordinates, so the clicks go to the viewport and not to
        // the list widget.
        const QPoint centre = list->visualItemRect(list->item(row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        // The single click above has already selected the row. A double click on it installs at
        // once, while the other rows need the button with id 102.
        if (doubleClick)
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        else
            QTest::mouseClick(qtWidget(getDlgItem(dialog, 102)), Qt::LeftButton);
    });
    runAppCommand(m_window, "install");
    runAppCommand(m_window, "install");
    // The dialog opens and is answered while this wait runs the event loop, which also keeps the
    // captured locals alive for the action.
    QTRY_COMPARE(requestsTo(route).size(), 1);
    QVERIFY(ownerDisabled);
    QVERIFY(isWindowEnabled(m_window));
    QCOMPARE(lines,
             QStringList({"微信分身  [public] rootful_ipa", "pkgs/public/keyboard-tweak.deb  [public] roothide_deb",
                          "基础插件  [base] rootful_plug", "我的工具  [mine]"}));
    QStringList shelves;
    for (const QJsonValue& r : requestsTo("pkgs/list.json"))
        shelves << recordedValue(r.toObject(), "shelf");
    // Each shelf appears once and in this order. A second load started by the repeated command
    // would list shelves again.
    QCOMPARE(shelves, QStringList({"public", "base", "mine"}));
    const QJsonObject install = requestsTo(route).first().toObject();
    // The same key is sent under three field names, and all three must agree.
    for (const QString& field : QStringList{"objectKey", "object_key", "Key"})
        QCOMPARE(recordedValue(install, field), key);
    QVERIFY(m_boxes->shown.isEmpty());
}

void tst_ChromeCommands::packageDialogNeedsASelection()
{
    bool warned = false;
    whenOpen(shownPackageDialog, [&](Hwnd dialog) {
        // LB_SETCURSEL with -1 clears the list's selection, the state in which the install button
        // has to refuse.
        sendMessage(getDlgItem(dialog, 101), LB_SETCURSEL, WPARAM(-1), 0);
        // Queued before the click, as the warning box blocks inside it.
        m_boxes->answerNext(QMessageBox::Ok);
        QTest::mouseClick(qtWidget(getDlgItem(dialog, 102)), Qt::LeftButton);
        warned = !m_boxes->shown.isEmpty() && m_boxes->shown.last().text == "先选一个包";
        // The warning must leave the dialog open for another try; the button with id 103 then
        // closes it without installing.
        QVERIFY(isWindow(dialog));
        QTest::mouseClick(qtWidget(getDlgItem(dialog, 103)), Qt::LeftButton);
    });
    runAppCommand(m_window, "install");
    // Has to come before the wait for the dialog to disappear, which would pass at once if the
    // dialog had not opened yet.
    QTRY_VERIFY(warned);
    QTRY_VERIFY(!findWindow(std::string("KvPcPkgPick"), std::nullopt));
    QCOMPARE(m_boxes->shown.last().title, "安装应用");
    QVERIFY(requestsTo("device.install_app.json").isEmpty() && requestsTo("device.install_plugin.json").isEmpty());
}

// With sync on, the action is first offered as a "ctrl" message; with sync off, ctrlAction is
// empty and the viewer sends its own request straight away. The paste row carries a quote so that
// its escaping in the JSON is checked, and for installs the "bundleid" field carries the kind,
// "ipa" or "plugin".
void tst_ChromeCommands::offersToTheShellWhileSynced_data()
{
    QTest::addColumn<QString>("action");  // what the user does
    QTest::addColumn<bool>("syncOn");
    QTest::addColumn<QString>("ctrlAction");  // the offered action, empty for none
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("route");  // the viewer's own request when the shell does not take it
    QTest::newRow("清理后台, sync on") << "clear_bg" << true << "clear_bg"
                                       << ""
                                       << "device.two_home.json";
    QTest::newRow("清理后台, sync off") << "clear_bg" << false << ""
                                        << ""
                                        << "device.two_home.json";
    QTest::newRow("paste, sync on") << "paste" << true << "paste"
                                    << R"("text":"a\"b")"
                                    << "device.paste.json";
    QTest::newRow("install_key ipa, sync on") << "install_ipa" << true << "install_key"
                                              << R"("url":"k/x.ipa","bundleid":"ipa")"
                                              << "device.install_app.json";
    QTest::newRow("install_key plug-in, sync on") << "install_plugin" << true << "install_key"
                                                  << R"("url":"k/y.plug","bundleid":"plugin")"
                                                  << "device.install_plugin.json";
    QTest::newRow("install_key, sync off") << "install_ipa" << false << ""
                                           << ""
                                           << "device.install_app.json";
}

void tst_ChromeCommands::offersToTheShellWhileSynced()
{
    QFETCH(QString, action);
    QFETCH(bool, syncOn);
    QFETCH(QString, ctrlAction);
    QFETCH(QString, extra);
    QFETCH(QString, route);
    takeGroupSync(syncOn);
    // Both answers are tried in one run, so the recorded messages and the simulator are cleared at
    // the start of each pass; the sync flag stays as set.
    for (const bool shellTakes : {true, false}) {
        fixture.shellTakes = shellTakes;
        fixture.shellCtrl.clear();
        QVERIFY(m_sim->reset());
        if (action == "clear_bg") {
            runDeviceCommand("clear_bg", true);
        } else if (action == "paste") {
            setClipboardText("a\"b");
            pasteFromClipboard(m_window);
        } else {
            // The ipa entry has an empty profile and is told by its key; the other is marked as a
            // plug-in by its profile.
            installPkgEntry(action == "install_ipa" ? PkgEntry{"x", "k/x.ipa", "", "public"}
                                                    : PkgEntry{"y", "k/y.plug", "rootful_plug", "base"});
        }
        // Checked for both answers: the offer is made once whether or not the shell goes on to
        // take it.
        QCOMPARE(fixture.shellCtrl, ctrlAction.isEmpty() ? QStringList() : QStringList{ctrlText(ctrlAction, extra)});
        if (syncOn && shellTakes) {
            // Gives a request sent by mistake the chance to go out before the list is checked for
            // being empty. If the shell took the action, the viewer must not carry it out as well.
            QCoreApplication::processEvents();
            QVERIFY(m_sim->requests().isEmpty());
        } else {
            QTRY_COMPARE(requestsTo(route).size(), 1);
        }
    }
}

// Pairs the name given to runAppCommand with the command the shell receives; apart from my_apps
// the two differ.
void tst_ChromeCommands::appCommandsGoToTheShellFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cmd");
    QTest::newRow("安装应用") << "install"
                              << "pkg_pick";
    QTest::newRow("我的") << "my_apps"
                          << "my_apps";
    QTest::newRow("启动应用") << "run_app"
                              << "run_prompt";
    QTest::newRow("卸载应用") << "uninstall_app"
                              << "uninstall_prompt";
}

void tst_ChromeCommands::appCommandsGoToTheShellFirst()
{
    QFETCH(QString, name);
    QFETCH(QString, cmd);
    fixture.shellTakes = true;
    // The cast window is brought to the front first, so that finding the shell in front later
    // proves it was raised by the command.
    setForegroundWindow(m_window);
    QTRY_COMPARE(getForegroundWindow(), m_window);
    runAppCommand(m_window, name.toStdString());
    QCOMPARE(fixture.shellCmds, std::vector<std::string>{cmd.toStdString()});
    // The shell's dialog opens there: it is raised, and the viewer opens nothing of its own.
    QTRY_COMPARE(getForegroundWindow(), m_shell);
    // Lets pending work run, so that a box or request made in addition to the shell's dialog would
    // show up in the last two checks.
    QCoreApplication::processEvents();
    QVERIFY(m_boxes->shown.isEmpty());
    QVERIFY(m_sim->requests().isEmpty());
}

QTEST_MAIN(tst_ChromeCommands)
#include "tst_chrome_commands.moc"
