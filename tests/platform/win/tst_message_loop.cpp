// The message loop: quit ends nested and outer loops; workers stop waiting once it has ended.
#include "recorder.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace kvtest;

class tst_MessageLoop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        startup(argc, nullptr);
    }
    void quitEndsNestedThenOuterLoop();
    void workersGiveUpAfterTheLoopEnded();
};

void tst_MessageLoop::quitEndsNestedThenOuterLoop()
{
    auto rec = std::make_shared<Recorder>();
    bool nestedSawQuit = false;
    rec->handler = [&](Hwnd h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_APP + 1) {
            // A menu's loop: the quit posted meanwhile ends it and then the outer loop.
            postMessage(h, WM_APP + 2, 0, 0);
            postQuitMessage(7);
            nestedSawQuit = !runModalLoop(0);
        }
        if (m == WM_DESTROY)
            postQuitMessage(9);
        return std::nullopt;
    };
    const Hwnd h =
        createWindow(0, registerRecorderClass(rec), "loop", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, nullptr);
    postMessage(h, WM_APP + 1, 0, 0);
    QCOMPARE(runMessageLoop(), 7);
    QVERIFY(nestedSawQuit);
    QCOMPARE(rec->messages({WM_APP + 1, WM_APP + 2}), (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));

    // The usual end: the window's WM_DESTROY posts the quit.
    postMessage(h, WM_CLOSE, 0, 0);
    QCOMPARE(runMessageLoop(), 9);
    QVERIFY(!isWindow(h));
}

void tst_MessageLoop::workersGiveUpAfterTheLoopEnded()
{
    auto rec = std::make_shared<Recorder>();
    const Hwnd h = createWindow(0, registerRecorderClass(rec), "gone", WS_POPUP, 0, 0, 50, 50, 0, 0, nullptr);
    std::atomic<int> answer{-1};
    std::atomic<LRESULT> sent{-1};
    // Queued behind the quit, or made after it: either way nobody is left to answer.
    postQuitMessage(0);
    std::thread worker([&] {
        answer = messageBox(h, "画质切换失败，请重试或重连。", "云机", MB_OK | MB_ICONWARNING);
        sent = sendMessage(h, WM_APP + 5, 0, 0);
    });
    QCOMPARE(runMessageLoop(), 0);
    worker.join();
    QCOMPARE(answer.load(), 0);
    QCOMPARE(sent.load(), LRESULT(0));
    QCOMPARE(rec->count(WM_APP + 5), 0);
    destroyWindow(h);
}

QTEST_MAIN(tst_MessageLoop)
#include "tst_message_loop.moc"
