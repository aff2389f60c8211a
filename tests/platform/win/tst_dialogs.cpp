// Message boxes (also from worker threads, and outlived by their owner), a modal dialog with standard
// controls, nested loops with a message filter, and the clipboard.
#include "recorder.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <thread>

using namespace kvtest;

namespace {

// Returns the first visible box in Qt's list of top-level widgets, or null when none is up, which
// the polling timer takes as "not yet". With several boxes open the list order decides which one
// is found.
QMessageBox* openMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Unlike openMessageBox() this tells one box from two, so a test can wait until a whole stack is
// up and later check that none is left.
int visibleMessageBoxes()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(w) && w->isVisible())
            ++count;
    return count;
}

// Answers the next message box that shows, from inside its own loop.
struct BoxCloser {
    QTimer timer;
    QString text, title;
    // Not owned, like transientParent: both point at the owner's widget and window and serve only
    // for comparing once the box has gone.
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool staysOnTop = false;
    bool active = false;
    QWindow* transientParent = nullptr;

    // Construct it before the blocking messageBox() call, on the UI thread: the timer can only
    // fire from the loop that the box itself runs. It stops at the first box found, so one closer
    // answers one box.
    explicit BoxCloser(std::function<void(QMessageBox*)> answer)
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            if (QMessageBox* box = openMessageBox()) {
                // Stopped before answering, so that events handled while the box closes cannot
                // start a second answer.
                timer.stop();
                // Everything is copied out before answer() runs, since the box may be gone once it
                // has been closed.
                text = box->text();
                title = box->windowTitle();
                parent = box->parentWidget();
                icon = box->icon();
                staysOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                // A widget has no window handle until its native window exists, hence the null
                // check.
                transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
                active = QApplication::activeWindow() == box;
                answer(box);
            }
        });
        timer.start();
    }
};

// The box must really have button b, because QMessageBox::button() returns null for one it lacks.
// b is captured by value as the returned function outlives this call.
std::function<void(QMessageBox*)> click(QMessageBox::StandardButton b)
{
    return [b](QMessageBox* box) { box->button(b)->click(); };
}

// Closes the box without pressing a button, so the call's result shows how closing is mapped to an
// answer.
std::function<void(QMessageBox*)> dismiss()
{
    return [](QMessageBox* box) { box->reject(); };
}

// The package picker's shape: a list of three entries, an install (default) and a cancel button.
struct PickDialog {
    // Child window ids; they come back in the low word of WM_COMMAND and through getDlgItem().
    static constexpr int kList = 101, kInstall = 102, kCancel = 103;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    // -2 means nothing was chosen yet, -1 cancelled or closed, -3 install without a selected row;
    // otherwise it is the chosen row's item data, 10, 20 or 30.
    long long result = -2;
    int selChanges = 0;
    Hwnd hwnd = 0;

    // The handler has to be in place before createWindow(), because WM_CREATE arrives during that
    // call and builds the controls. It captures this, so the object must stay put and outlive its
    // window. The window starts hidden; the test shows it.
    explicit PickDialog(Hwnd owner)
    {
        rec->handler = [this](Hwnd h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_CREATE) {
                createWindow(0, "STATIC", "选择要安装的包：", WS_CHILD | WS_VISIBLE, 12, 10, 420, 20, h, 0, nullptr);
                const Hwnd list = createWindow(
                    0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS, 12,
                    36, 420, 260, h, kList, nullptr);
                createWindow(0, "BUTTON", "安装", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 232, 306, 90, 28, h,
                             kInstall, nullptr);
                createWindow(0, "BUTTON", "取消", WS_CHILD | WS_VISIBLE, 332, 306, 90, 28, h, kCancel, nullptr);
                for (int i = 0; i < 3; ++i) {
                    const std::string line = "pkg" + std::to_string(i) + "  [public]";
                    // The string dies at the end of each pass, so the list has to keep its own
                    // copy, which is what LBS_HASSTRINGS asks for.
                    const LRESULT index = sendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
                    // Row i carries (i + 1) * 10, so row 2 yields 30. The values differ from the
                    // row indexes and from the negative results, so a mix-up would show in the
                    // test.
                    sendMessage(list, LB_SETITEMDATA, WPARAM(index), (i + 1) * 10);
                }
                // Preselects the first row, so that Enter without any click installs it and gives
                // 10.
                sendMessage(list, LB_SETCURSEL, 0, 0);
                return 0;
            }
            if (m == WM_CLOSE) {
                // Stored before the window is destroyed, as that is what ends the modal loop and
                // lets the test read the result.
                result = -1;
                destroyWindow(h);
                return 0;
            }
            if (m == WM_COMMAND) {
                const int id = loWord(w);
                const int code = hiWord(w);
                const Hwnd list = getDlgItem(h, kList);
                if (id == kList && code == LBN_SELCHANGE)
                    ++selChanges;
                // The install button and a double-click on a row share this path; both take the
                // row that is selected at that moment.
                if ((id == kInstall && code == BN_CLICKED) || (id == kList && code == LBN_DBLCLK)) {
                    // The selection is read first because the list is a child and goes away with
                    // the dialog.
                    const LRESULT sel = sendMessage(list, LB_GETCURSEL, 0, 0);
                    result = sel == LB_ERR ? -3 : sendMessage(list, LB_GETITEMDATA, WPARAM(sel), 0);
                    destroyWindow(h);
                } else if (id == kCancel || id == IDCANCEL) {
                    // Reached from the cancel button (103) and from IDCANCEL, the id Win32 dialogs
                    // use for Escape; no child here has that id.
                    result = -1;
                    destroyWindow(h);
                }
                return 0;
            }
            // An empty optional says the message was not handled here, whereas 0 is itself an
            // answer.
            return std::nullopt;
        };
        const std::string cls = registerRecorderClass(rec, 0, ClassBackground::SystemWindow);
        hwnd = createWindow(0, cls, "安装应用", WS_POPUPWINDOW | WS_DLGFRAME, 100, 100, 452, 382, owner, 0, nullptr);
    }

    // Works only while the dialog's window exists, so fetch the list before an action that may
    // destroy it.
    QListWidget* list() const { return qobject_cast<QListWidget*>(qtWidget(getDlgItem(hwnd, kList))); }
};

}  // namespace

// Qt Test runs initTestCase() first, the tests in order of declaration, then cleanupTestCase().
// They share one owner window and its recorder, so a test that makes the owner topmost, disables
// it or sets a handler puts that back.
class tst_Dialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        startup(argc, nullptr);
        auto rec = std::make_shared<Recorder>();
        ownerRec_ = rec;
        owner_ = createWindow(0, registerRecorderClass(rec), "iPhone(dev)", WS_POPUP | WS_VISIBLE, 0, 0, 390, 640, 0, 0,
                              nullptr);
    }
    void cleanupTestCase() { destroyWindow(owner_); }
    void messageBoxFromWorker_data();
    void messageBoxFromWorker();
    void messageBoxOnUiThread();
    void messageBoxAboveItsOwner();
    void boxesEndWithTheirOwner_data();
    void boxesEndWithTheirOwner();
    void noBoxForAnOwnerGone();
    void modalDialogDisablesOwner_data();
    void modalDialogDisablesOwner();
    void nestedLoopFilterSwallowsOutsidePress();
    void clipboardText();

private:
    // Kept so that tests can read the owner's message log and swap its handler after the window
    // has been created.
    std::shared_ptr<Recorder> ownerRec_;
    Hwnd owner_ = 0;
};

void tst_Dialogs::messageBoxFromWorker_data()
{
    QTest::addColumn<UINT>("type");
    QTest::addColumn<int>("button");  // a QMessageBox::StandardButton, or 0 to close the box
    QTest::addColumn<int>("expected");
    QTest::newRow("yes/no: no") << (MB_YESNO | MB_ICONQUESTION) << int(QMessageBox::No) << IDNO;
    QTest::newRow("yes/no: yes") << (MB_YESNO | MB_ICONQUESTION) << int(QMessageBox::Yes) << IDYES;
    // Closing gives the answer that declines: IDNO here, IDCANCEL for ok/cancel, and IDOK where OK
    // is the only button.
    QTest::newRow("yes/no closed") << (MB_YESNO | MB_ICONQUESTION) << 0 << IDNO;
    QTest::newRow("ok/cancel: ok") << (MB_OKCANCEL | MB_ICONQUESTION) << int(QMessageBox::Ok) << IDOK;
    QTest::newRow("ok/cancel closed") << (MB_OKCANCEL | MB_ICONQUESTION) << 0 << IDCANCEL;
    QTest::newRow("ok closed") << (MB_OK | MB_ICONWARNING) << 0 << IDOK;
}

void tst_Dialogs::messageBoxFromWorker()
{
    QFETCH(UINT, type);
    QFETCH(int, button);
    QFETCH(int, expected);
    BoxCloser closer(button ? click(QMessageBox::StandardButton(button)) : dismiss());
    // -1 is not among the expected answers, so it can stand for "the call has not returned".
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = messageBox(owner_, "重连失败，真机可能仍在重启，请稍后重试。", "云机", type); });
    // Waiting this way keeps the UI thread's events running, which the closer's timer needs.
    // Joining straight away would block that thread while the worker waits for its box to be
    // answered.
    QTRY_VERIFY(answer.load() != -1);
    worker.join();
    QCOMPARE(answer.load(), expected);
    QCOMPARE(closer.text, QStringLiteral("重连失败，真机可能仍在重启，请稍后重试。"));
    QCOMPARE(closer.title, QStringLiteral("云机"));
    QCOMPARE(closer.parent, qtWidget(owner_));
    // 0xF0 keeps only the icon bits of the type: MB_YESNO | MB_ICONQUESTION is 0x24 and leaves
    // 0x20, while MB_ICONWARNING is 0x30.
    QCOMPARE(closer.icon, (type & 0xF0) == MB_ICONWARNING ? QMessageBox::Warning : QMessageBox::Question);
}

// A box owned by a topmost viewer opens above it, stacked with it, and active.
void tst_Dialogs::messageBoxAboveItsOwner()
{
    QVERIFY(setWindowPos(owner_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    BoxCloser closer(click(QMessageBox::Ok));
    closer.timer.setInterval(50);  // after the box has been raised
    QCOMPARE(messageBox(owner_, "投屏已断开", "云机", MB_OK), IDOK);
    // Restored before the checks on the closer, since a failing check returns from the method and
    // would leave the shared owner topmost. Those checks use values recorded while the box was up.
    QVERIFY(setWindowPos(owner_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    QVERIFY(closer.staysOnTop);
    QCOMPARE(closer.transientParent, qtWidget(owner_)->windowHandle());
    QVERIFY(closer.active);
}

void tst_Dialogs::messageBoxOnUiThread()
{
    BoxCloser closer(click(QMessageBox::Ok));
    // Called on the UI thread, this blocks until the closer's timer answers from inside the box's
    // loop. Owner 0 gives a box without a parent.
    QCOMPARE(messageBox(0, "货架没有可装的包。", "安装应用", MB_OK | MB_ICONINFORMATION), IDOK);
    QCOMPARE(closer.icon, QMessageBox::Information);
    QCOMPARE(closer.parent, nullptr);
}

void tst_Dialogs::boxesEndWithTheirOwner_data()
{
    // "one" is a single box, "nested" adds a worker's box, and "menu" shows the box from a window
    // that runs its own modal loop.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<UINT>("type");  // of the box the owner's procedure shows
    QTest::addColumn<bool>("quit");  // the program stops instead of the owner going
    QTest::addColumn<int>("expected");
    QTest::newRow("one ok box") << "one" << (MB_OK | MB_ICONWARNING) << false << IDOK;
    QTest::newRow("one ok/cancel box") << "one" << (MB_OKCANCEL | MB_ICONQUESTION) << false << IDCANCEL;
    QTest::newRow("a worker's box over another") << "nested" << (MB_OKCANCEL | MB_ICONQUESTION) << false << IDCANCEL;
    QTest::newRow("box from a menu command") << "menu" << (MB_OK | MB_ICONINFORMATION) << false << IDOK;
    QTest::newRow("program stops, two boxes") << "nested" << (MB_OKCANCEL | MB_ICONQUESTION) << true << IDCANCEL;
}

// The owner goes (or the program stops) while its boxes are up: each box's call returns the answer of
// closing it, nothing is left on screen and nothing is freed twice.
void tst_Dialogs::boxesEndWithTheirOwner()
{
    QFETCH(QString, shape);
    QFETCH(UINT, type);
    QFETCH(bool, quit);
    QFETCH(int, expected);

    // This test destroys its owner, so it makes one of its own and leaves the shared window alone.
    auto ownerRec = std::make_shared<Recorder>();
    auto menuRec = std::make_shared<Recorder>();
    const Hwnd owner = createWindow(0, registerRecorderClass(ownerRec), "iPhone(gone)", WS_POPUP | WS_VISIBLE, 0, 0,
                                    390, 640, 0, 0, nullptr);
    QVERIFY(owner);
    // Atomic because the worker writes it; answer can be a plain int since showBox() runs on the
    // UI thread.
    std::atomic<int> workerAnswer{-1};
    std::thread worker;
    int answer = -1;
    bool menuLoopSawQuit = false;
    bool done = false;
    const auto showBox = [&] { answer = messageBox(owner, "剪贴板为空，请先复制要粘贴的文字", "粘贴到云机", type); };
    menuRec->handler = [&](Hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_APP + 2)
            showBox();
        return std::nullopt;
    };
    ownerRec->handler = [&](Hwnd h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_APP + 1)
            return std::nullopt;
        // Started before showBox() blocks this handler, so that both calls are pending at once.
        if (shape == "nested")
            worker = std::thread([&] { workerAnswer = messageBox(h, "重连失败", "云机", MB_OK | MB_ICONWARNING); });
        if (shape == "menu") {
            const Hwnd menu = createWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, registerRecorderClass(menuRec), "",
                                           WS_POPUP | WS_VISIBLE, 400, 100, 200, 160, h, 0, nullptr);
            postMessage(menu, WM_APP + 2, 0, 0);
            // Three levels are stacked here: the owner's handler, the menu's loop and the box's
            // loop. Nothing destroys the menu directly; it goes with its owner, which ends this
            // loop with true, so the flag stays false.
            menuLoopSawQuit = !runModalLoop(menu);
        } else {
            showBox();
        }
        // Set only after every call nested in this handler has returned, so waiting for it also
        // proves that the loops unwound.
        done = true;
        return 0;
    };
    const int boxes = shape == "nested" ? 2 : 1;
    QTimer end;
    end.setInterval(5);
    connect(&end, &QTimer::timeout, [&] {
        // Acting before all boxes are up would end the owner with just one of two boxes open,
        // which is a different case.
        if (visibleMessageBoxes() < boxes)
            return;
        end.stop();
        if (quit)
            postQuitMessage(4);
        else
            destroyWindow(owner);
    });
    end.start();

    postMessage(owner, WM_APP + 1, 0, 0);
    QTRY_VERIFY(done);
    // Only "nested" starts the worker; for the other shapes the thread is not joinable. A thread
    // that is still joinable when destructed would terminate the program.
    if (worker.joinable())
        worker.join();
    QCOMPARE(answer, expected);
    // The worker's box is MB_OK in both nested rows, so closing it gives IDOK while the other box
    // gives IDCANCEL.
    if (shape == "nested")
        QCOMPARE(workerAnswer.load(), IDOK);
    QCOMPARE(menuLoopSawQuit, false);
    if (quit) {
        QCOMPARE(runMessageLoop(), 4);  // the quit still ends the program's loop
        // Quitting left the owner alive, so it is destroyed here before the common check below.
        destroyWindow(owner);
    }
    QVERIFY(!isWindow(owner));
    QTRY_COMPARE(visibleMessageBoxes(), 0);
}

// A worker's box whose owner went before the box could show: not shown, answered with 0.
void tst_Dialogs::noBoxForAnOwnerGone()
{
    auto rec = std::make_shared<Recorder>();
    const Hwnd gone =
        createWindow(0, registerRecorderClass(rec), "iPhone(gone)", WS_POPUP, 0, 0, 50, 50, 0, 0, nullptr);
    QVERIFY(destroyWindow(gone));
    // Should a box show after all, the closer would answer it, so the test fails on the recorded
    // text instead of hanging.
    BoxCloser closer(click(QMessageBox::Ok));
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = messageBox(gone, "切换失败，请重试", "云机", MB_OK | MB_ICONWARNING); });
    QTRY_VERIFY(answer.load() != -1);
    worker.join();
    QCOMPARE(answer.load(), 0);
    QCOMPARE(closer.text, QString());
}

void tst_Dialogs::modalDialogDisablesOwner_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<long long>("expected");
    QTest::addColumn<int>("selChanges");
    QTest::newRow("pick the third, install") << "click-row-2-install" << 30LL << 1;
    // The first click moves the selection from row 0 to row 1 and the double-click finds it there
    // already: one change, and item data (1 + 1) * 10 = 20.
    QTest::newRow("double-click the second") << "double-click-row-1" << 20LL << 1;
    QTest::newRow("enter installs the selection") << "enter" << 10LL << 0;
    QTest::newRow("escape cancels") << "escape" << -1LL << 0;
    QTest::newRow("cancel button") << "cancel" << -1LL << 0;
    QTest::newRow("closed by the window manager") << "close" << -1LL << 0;
}

void tst_Dialogs::modalDialogDisablesOwner()
{
    QFETCH(QString, action);
    QFETCH(long long, expected);
    QFETCH(int, selChanges);

    PickDialog dialog(owner_);
    QVERIFY(dialog.hwnd);
    QCOMPARE(dialog.list()->count(), 3);
    QCOMPARE(dialog.list()->item(0)->text(), QStringLiteral("pkg0  [public]"));
    QCOMPARE(dialog.selChanges, 0);  // selections made by messages are not notified

    // As in Win32, the result tells whether the window was disabled before, so false is right for
    // an enabled owner.
    QVERIFY(!enableWindow(owner_, false));
    QVERIFY(!isWindowEnabled(owner_));
    showWindow(dialog.hwnd, SW_SHOW);

    ownerRec_->log.clear();
    bool ownerDisabledMeanwhile = false;
    // Queued now but run from inside runModalLoop(), which blocks until the action has destroyed
    // the dialog.
    QTimer::singleShot(0, [&] {
        ownerDisabledMeanwhile = !isWindowEnabled(owner_);
        // A press on the disabled owner; the WM_LBUTTONDOWN count below shows that it never
        // arrived.
        QTest::mouseClick(qtWidget(owner_), Qt::LeftButton, {}, QPoint(100, 100));
        QListWidget* list = dialog.list();
        // visualItemRect() is in viewport coordinates, so the clicks go to the viewport and not to
        // the list itself.
        auto rowCentre = [list](int row) { return list->visualItemRect(list->item(row)).center(); };
        if (action == "click-row-2-install") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2));
            QTest::mouseClick(qtWidget(getDlgItem(dialog.hwnd, PickDialog::kInstall)), Qt::LeftButton);
        } else if (action == "double-click-row-1") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
        } else if (action == "enter") {
            QTest::keyClick(list, Qt::Key_Return);
        } else if (action == "escape") {
            QTest::keyClick(list, Qt::Key_Escape);
        } else if (action == "cancel") {
            QTest::mouseClick(qtWidget(getDlgItem(dialog.hwnd, PickDialog::kCancel)), Qt::LeftButton);
        } else {
            qtWidget(dialog.hwnd)->close();
        }
    });
    QVERIFY(runModalLoop(dialog.hwnd));
    enableWindow(owner_, true);

    QVERIFY(!isWindow(dialog.hwnd));
    QVERIFY(ownerDisabledMeanwhile);
    QVERIFY(isWindowEnabled(owner_));
    QCOMPARE(ownerRec_->count(WM_LBUTTONDOWN), 0);
    QCOMPARE(dialog.result, expected);
    QCOMPARE(dialog.selChanges, selChanges);
}

void tst_Dialogs::nestedLoopFilterSwallowsOutsidePress()
{
    auto menuRec = std::make_shared<Recorder>();
    const Hwnd menu = createWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, registerRecorderClass(menuRec), "", WS_POPUP, 400,
                                   100, 200, 160, owner_, 0, nullptr);
    showWindow(menu, SW_SHOWNOACTIVATE);
    QVERIFY(isTopmost(menu));

    ownerRec_->log.clear();
    std::vector<UINT> swallowed;
    // The owner keeps receiving its other messages while the menu runs; one of them clicks.
    ownerRec_->handler = [](Hwnd h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The click is made from the owner's handler while the menu's loop is running, so its
        // press passes through the filter.
        if (m == WM_APP + 3)
            QTest::mouseClick(qtWidget(h), Qt::RightButton, {}, QPoint(50, 50));
        return std::nullopt;
    };
    QTimer::singleShot(0, [&] { postMessage(owner_, WM_APP + 3, 0, 0); });
    const bool noQuit = runModalLoop(menu, [&](const Msg& m) {
        const bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN
            || m.message == WM_NCRBUTTONDOWN;
        // False lets the message go on as usual; that covers whatever is not a press, and presses
        // on the menu itself.
        if (!press || m.window == menu)
            return false;
        swallowed.push_back(m.message);
        // Destroying the menu ends its loop, and returning true keeps the press from the owner.
        destroyWindow(menu);
        return true;
    });
    QVERIFY(noQuit);
    QVERIFY(!isWindow(menu));
    QCOMPARE(swallowed, std::vector<UINT>{WM_RBUTTONDOWN});
    QCOMPARE(ownerRec_->count(WM_RBUTTONDOWN), 0);
    QVERIFY(ownerRec_->last(WM_APP + 3));
    // The recorder is shared, so the handler must not stay for later messages.
    ownerRec_->handler = nullptr;
    // Outside any nested loop the press reaches the window again.
    QTest::mouseClick(qtWidget(owner_), Qt::RightButton, {}, QPoint(50, 50));
    QCOMPARE(ownerRec_->count(WM_RBUTTONDOWN), 1);
}

void tst_Dialogs::clipboardText()
{
    // Leading blanks, the tab and the final newline must come back untouched, which rules out
    // trimming.
    QVERIFY(setClipboardText("  com.example.app\t\n"));
    QCOMPARE(kv::win::clipboardText(), std::string("  com.example.app\t\n"));
    std::string seen;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        setClipboardText("粘贴到云机");
        seen = kv::win::clipboardText();
        done = true;
    });
    // seen needs no lock: the worker writes it before setting done, and it is read only after the
    // join.
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(seen, std::string("粘贴到云机"));
}

QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
