// Windows of registered classes: the messages their procedures receive and the order they come in.
#include "recorder.h"

#include "peer_process.h"
#include "platform/desk/desk.h"

#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <atomic>
#include <thread>

using namespace kvtest;

namespace {

// The hit test of the mouse tests' windows: a 20 px caption strip across the top, client area below.
LRESULT captionStripHitTest(Hwnd h, LPARAM l)
{
    // The hit test carries screen coordinates. For a window at (100, 100), the point (110, 150)
    // becomes client (10, 50) and yields HTCLIENT, while (130, 105) becomes (30, 5) and yields
    // HTCAPTION.
    Point p{xFromLParam(l), yFromLParam(l)};
    screenToClient(h, p);
    return p.y < 20 ? HTCAPTION : HTCLIENT;
}

}  // namespace

// Each test gives a window its own Recorder, provokes messages and reads the log back. Checks with
// QTRY run the event loop until the condition holds, for things that come through the queue; plain
// checks directly after a call assert that its effect was synchronous. Choosing between them is
// therefore part of what is tested.
class tst_WindowMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void createSendsCreateSizeMoveThenPaint();
    void mouseAndKeysFollowHitTest();
    void mouseLeaveAfterTracking();
    void postedMessagesPrecedeOnePaint();
    void timersRepeatUntilKilled();
    void workerThreadCalls();
    void childWindows();
    void regionTopmostAndWorkArea();
    void presentedFrameCoversPainting();
    void desktopMessages();
    void destroyOrderAndAfterwards();

private:
    Hwnd make(const std::shared_ptr<Recorder>& rec, const char* title, int x, int y, int w, int h,
              UINT style = WS_POPUP | WS_VISIBLE, Hwnd parent = 0, UINT classStyle = 0);
    // Windows without WS_CHILD that make created during the current test, left for cleanup to
    // destroy.
    std::vector<Hwnd> windows_;
};

void tst_WindowMessages::initTestCase()
{
    int argc = 0;
    startup(argc, nullptr);
}

// Qt Test calls this after each test function, also when a failed check returned early. The test's
// locals are gone by then, so a handler that captures them by reference must not touch them on
// messages sent by destruction, such as WM_DESTROY.
void tst_WindowMessages::cleanup()
{
    for (Hwnd h : windows_)
        destroyWindow(h);
    windows_.clear();
}

Hwnd tst_WindowMessages::make(const std::shared_ptr<Recorder>& rec, const char* title, int x, int y, int w, int h,
                              UINT style, Hwnd parent, UINT classStyle)
{
    // The class is registered for this recorder, so the window's messages reach that recorder's
    // log and handler.
    const std::string cls = registerRecorderClass(rec, classStyle);
    const Hwnd hwnd = createWindow(0, cls, title, style, x, y, w, h, parent, 0, nullptr);
    // A child goes down with its parent, so only the other windows need destroying by hand.
    if (!(style & WS_CHILD))
        windows_.push_back(hwnd);
    return hwnd;
}

// Serves as the last step of a handler: it answers WM_PAINT and returns nullopt for the rest,
// leaving those messages to the layer. The colour is ARGB, so 0xFFFF0000 is opaque red.
static std::optional<LRESULT> paintSolid(Hwnd h, UINT m, Argb colour)
{
    if (m != WM_PAINT)
        return std::nullopt;
    PaintStruct ps;
    // There may be no canvas to draw on; endPaint is called either way to close what beginPaint
    // opened.
    if (Canvas* c = beginPaint(h, ps)) {
        Rect client;
        getClientRect(h, client);
        c->fillRect(client, colour);
    }
    endPaint(h, ps);
    return 0;
}

void tst_WindowMessages::createSendsCreateSizeMoveThenPaint()
{
    auto rec = std::make_shared<Recorder>();
    std::string createdName;
    int createdCx = 0;
    rec->handler = [&](Hwnd h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // The creation parameters are copied out while the message is being handled. Returning 0
        // lets creation proceed, where -1 would refuse it.
        if (m == WM_CREATE) {
            const auto* cs = reinterpret_cast<const CreateStruct*>(l);
            createdName = std::string(cs->name);
            createdCx = cs->cx;
            return 0;
        }
        return paintSolid(h, m, 0xFFFF0000);
    };
    const Hwnd h = make(rec, "云机", 50, 60, 200, 100);
    QVERIFY(h != 0);
    QCOMPARE(createdName, std::string("云机"));
    QCOMPARE(createdCx, 200);
    // Painting waits for the event loop, whereas the WM_CREATE values above were there as soon as
    // make returned.
    QTRY_VERIFY(rec->count(WM_PAINT) >= 1);
    const std::vector<UINT> order = rec->messages({WM_CREATE, WM_SIZE, WM_MOVE, WM_PAINT});
    QCOMPARE(order.front(), WM_CREATE);
    // Only the first four entries are compared, because further paints may follow them.
    QCOMPARE(std::vector<UINT>(order.begin(), order.begin() + 4),
             (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE, WM_PAINT}));
    QCOMPARE(rec->last(WM_SIZE)->lParam, makeLParam(200, 100));
    QCOMPARE(rec->last(WM_MOVE)->lParam, packPoint(50, 60));

    Rect r;
    QVERIFY(getWindowRect(h, r));
    QCOMPARE(r, (Rect{50, 60, 250, 160}));
    QVERIFY(getClientRect(h, r));
    QCOMPARE(r, (Rect{0, 0, 200, 100}));
    QVERIFY(isWindowVisible(h));
    QTRY_COMPARE(printWindow(h).pixel(100, 50), qRgb(255, 0, 0));

    // Moving synchronously: WM_MOVE and WM_SIZE arrive before the call returns.
    rec->log.clear();
    QVERIFY(setWindowPos(h, HWND_TOP, 70, 80, 220, 110, SWP_NOZORDER));
    // A later change reports the move before the size, the reverse of the order at creation.
    QCOMPARE(rec->messages({WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    QCOMPARE(rec->last(WM_SIZE)->lParam, makeLParam(220, 110));
    QVERIFY(getWindowRect(h, r));
    QCOMPARE(r, (Rect{70, 80, 290, 190}));
}

void tst_WindowMessages::mouseAndKeysFollowHitTest()
{
    auto rec = std::make_shared<Recorder>();
    rec->handler = [](Hwnd h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NCHITTEST)
            return captionStripHitTest(h, l);
        // Without this answer the caption press below would enter the layer's move loop.
        if (m == WM_NCLBUTTONDOWN)
            return 0;  // taken: no drag
        return std::nullopt;
    };
    const Hwnd h = make(rec, "mouse", 100, 100, 200, 150);
    QWidget* w = qtWidget(h);
    rec->log.clear();

    sendMouse(h, QEvent::MouseMove, toGlobal(h, 10, 50));
    // Client (10, 50) is below the strip, so the hit test leads to WM_MOUSEMOVE and not its
    // non-client twin. The two messages differ in coordinates: the hit test has screen (110, 150),
    // the move has client (10, 50).
    QCOMPARE(rec->messages({WM_NCHITTEST, WM_MOUSEMOVE, WM_NCMOUSEMOVE}),
             (std::vector<UINT>{WM_NCHITTEST, WM_MOUSEMOVE}));
    QCOMPARE(rec->last(WM_NCHITTEST)->lParam, packPoint(110, 150));
    QCOMPARE(rec->last(WM_MOUSEMOVE)->lParam, packPoint(10, 50));

    rec->log.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, 60));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 60));
    // Press and release are each hit-tested anew; the result of the press is not kept for the
    // release.
    QCOMPARE(rec->messages({WM_NCHITTEST, WM_LBUTTONDOWN, WM_LBUTTONUP}),
             (std::vector<UINT>{WM_NCHITTEST, WM_LBUTTONDOWN, WM_NCHITTEST, WM_LBUTTONUP}));
    QCOMPARE(rec->last(WM_LBUTTONDOWN)->wParam, MK_LBUTTON);
    QCOMPARE(rec->last(WM_LBUTTONDOWN)->lParam, packPoint(30, 60));

    rec->log.clear();
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 5));
    QCOMPARE(rec->count(WM_LBUTTONDOWN), 0);
    // At y 5 the press lands in the caption strip: wParam now holds the hit code instead of the
    // button state, and lParam the screen point (100 + 30, 100 + 5).
    QCOMPARE(rec->last(WM_NCLBUTTONDOWN)->wParam, WPARAM(HTCAPTION));
    QCOMPARE(rec->last(WM_NCLBUTTONDOWN)->lParam, packPoint(130, 105));

    rec->log.clear();
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(40, 70));
    QCOMPARE(rec->messages({WM_RBUTTONDOWN, WM_RBUTTONUP}), (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}));

    sendWheel(h, toGlobal(h, 40, 70), -240);
    QVERIFY(rec->last(WM_MOUSEWHEEL));
    // The turn is signed and kept whole: -240 is two notches of 120 in a single message. Like the
    // hit test, the wheel reports a screen position, here (140, 170).
    QCOMPARE(wheelDelta(rec->last(WM_MOUSEWHEEL)->wParam), -240);
    QCOMPARE(rec->last(WM_MOUSEWHEEL)->lParam, packPoint(140, 170));

    QTest::keyClick(w, Qt::Key_Escape);
    QCOMPARE(rec->last(WM_KEYDOWN)->wParam, VK_ESCAPE);
    QCOMPARE(rec->last(WM_KEYUP)->wParam, VK_ESCAPE);
    QTest::keyClick(w, Qt::Key_A);
    // Letter keys are reported by their upper-case code although no Shift is held.
    QCOMPARE(rec->last(WM_KEYDOWN)->wParam, WPARAM('A'));

    // Captured: client messages wherever the pointer is, without hit testing.
    QCOMPARE(setCapture(h), Hwnd(0));
    QCOMPARE(getCapture(), h);
    rec->log.clear();
    // The point lies right of and above the 200x150 client, so the negative y also checks that
    // packing keeps the sign.
    sendMouse(h, QEvent::MouseMove, toGlobal(h, 500, -30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(rec->count(WM_NCHITTEST), 0);
    QCOMPARE(rec->last(WM_MOUSEMOVE)->lParam, packPoint(500, -30));
    QVERIFY(releaseCapture());
    QCOMPARE(getCapture(), Hwnd(0));
}

void tst_WindowMessages::mouseLeaveAfterTracking()
{
    auto rec = std::make_shared<Recorder>();
    rec->handler = [](Hwnd h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NCHITTEST)
            return captionStripHitTest(h, l);
        // Tracking is armed again by each client move and spent by one WM_MOUSELEAVE. This is why
        // every case below starts with a move to (10, 50).
        if (m == WM_MOUSEMOVE)
            trackMouseLeave(h);
        return std::nullopt;
    };
    const Hwnd h = make(rec, "leave", 100, 100, 200, 150);
    auto childRec = std::make_shared<Recorder>();
    const Hwnd child = make(childRec, "", 100, 100, 50, 30, WS_CHILD | WS_VISIBLE, h);

    // Into the caption: the client area is left.
    sendMouse(h, QEvent::MouseMove, toGlobal(h, 10, 50));
    sendMouse(h, QEvent::MouseMove, toGlobal(h, 10, 5));
    // The caption belongs to the same widget, so Qt sends no Leave here; the leave has to come
    // from the hit test changing to HTCAPTION.
    QTRY_COMPARE(rec->count(WM_MOUSELEAVE), 1);

    // Out of the window.
    sendMouse(h, QEvent::MouseMove, toGlobal(h, 10, 50));
    // Sent by hand because a synthetic mouse move does not make Qt produce a Leave event.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(qtWidget(h), &leave);
    QTRY_COMPARE(rec->count(WM_MOUSELEAVE), 2);

    // Into a child window.
    sendMouse(h, QEvent::MouseMove, toGlobal(h, 10, 50));
    // Entering the child has to end the parent's tracking even though the parent gets no Leave
    // event of its own here.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(toGlobal(child, 5, 5)));
    QApplication::sendEvent(qtWidget(child), &enter);
    QTRY_COMPARE(rec->count(WM_MOUSELEAVE), 3);

    // Not tracked: no further leave.
    QApplication::sendEvent(qtWidget(h), &leave);
    // Serves as a marker: once it has come through the queue, a leave set off by the event before
    // it would have had its turn too.
    postMessage(h, WM_APP + 1, 0, 0);
    QTRY_VERIFY(rec->last(WM_APP + 1));
    QCOMPARE(rec->count(WM_MOUSELEAVE), 3);
}

void tst_WindowMessages::postedMessagesPrecedeOnePaint()
{
    auto rec = std::make_shared<Recorder>();
    rec->handler = [](Hwnd h, UINT m, WPARAM, LPARAM) { return paintSolid(h, m, 0xFF00FF00); };
    const Hwnd h = make(rec, "order", 0, 0, 100, 100);
    // The first paint belongs to showing the window and must be over before the log is cleared, or
    // it would be counted below.
    QTRY_VERIFY(rec->count(WM_PAINT) >= 1);
    rec->log.clear();

    Rect part{0, 0, 10, 10};
    // Invalidated once before the posts and once after them. The two areas merge into a single
    // WM_PAINT, and asking for it first does not bring it ahead of the posted messages.
    QVERIFY(invalidateRect(h, &part, false));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(postMessage(h, WM_APP + i, WPARAM(i), 0));
    QVERIFY(invalidateRect(h, nullptr, false));
    QTRY_COMPARE(rec->count(WM_PAINT), 1);
    QCOMPARE(rec->messages({WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_APP + 4, WM_APP + 5, WM_PAINT}),
             (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_APP + 3, WM_APP + 4, WM_APP + 5, WM_PAINT}));

    // Once painted the area is valid: nothing more arrives for it.
    postMessage(h, WM_APP + 9, 0, 0);
    QTRY_VERIFY(rec->last(WM_APP + 9));
    QCOMPARE(rec->count(WM_PAINT), 1);
}

void tst_WindowMessages::timersRepeatUntilKilled()
{
    auto rec = std::make_shared<Recorder>();
    int ticks = 0;
    rec->handler = [&](Hwnd h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // The tests short-circuit, so only ticks of timer 7 are counted. The third tick stops the
        // timer from inside its own message and posts the marker the test waits for.
        if (m == WM_TIMER && w == 7 && ++ticks == 3) {
            // Qualified because QObject has a killTimer member, which an unqualified call inside
            // this class would find first.
            kv::win::killTimer(h, 7);
            postMessage(h, WM_APP + 2, 0, 0);
        }
        return std::nullopt;
    };
    const Hwnd h = make(rec, "timers", 0, 0, 50, 50);
    QCOMPARE(setTimer(h, 7, 5), std::uintptr_t(7));
    QVERIFY(postMessage(h, WM_APP + 1, 0, 0));
    QTRY_VERIFY(rec->last(WM_APP + 2));
    QCOMPARE(ticks, 3);
    const std::vector<UINT> order = rec->messages({WM_APP + 1, WM_TIMER});
    // A message posted after setTimer still overtakes the first tick.
    QCOMPARE(order.front(), WM_APP + 1);
    // The handler has already killed the timer, so a second kill reports false. An id of 0 is
    // refused with a result of 0.
    QVERIFY(!kv::win::killTimer(h, 7));
    QCOMPARE(setTimer(h, 0, 5), std::uintptr_t(0));
}

void tst_WindowMessages::workerThreadCalls()
{
    auto rec = std::make_shared<Recorder>();
    std::atomic<bool> procOnUiThread{true};
    rec->handler = [&](Hwnd h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // Limited to WM_APP and above, the range of the messages the worker sends and posts; it
        // shows that the procedure runs on the UI thread whichever thread calls.
        if (m >= WM_APP && QThread::currentThread() != qApp->thread())
            procOnUiThread = false;
        if (m == WM_APP + 7)
            return LRESULT(w * 2);
        return paintSolid(h, m, 0xFF0000FF);
    };
    const Hwnd h = make(rec, "before", 0, 0, 80, 60);
    QTRY_VERIFY(rec->count(WM_PAINT) >= 1);
    const int paintsBefore = rec->count(WM_PAINT);

    std::atomic<LRESULT> sent{0};
    std::atomic<bool> done{false};
    std::string titleSeen;
    std::thread worker([&] {
        // Blocks the worker until the UI thread has run the procedure, and brings back its result:
        // 21 * 2 = 42.
        sent = sendMessage(h, WM_APP + 7, 21, 0);
        postMessage(h, WM_APP + 8, 0, 0);
        setWindowText(h, "iPhone(abc)");
        titleSeen = getWindowText(h);
        invalidateRect(h, nullptr, false);
        done = true;
    });
    // Must come before the join: it runs the event loop that answers the worker's sendMessage.
    // Joining first would leave both threads waiting for each other.
    QTRY_VERIFY(done.load());
    worker.join();
    QCOMPARE(sent.load(), LRESULT(42));
    // titleSeen is a plain string, which is sound only because it is read after the join. The
    // worker reads its own new title at once, while the Qt widget and the desktop may follow
    // later, hence QTRY for those.
    QCOMPARE(titleSeen, std::string("iPhone(abc)"));
    QTRY_VERIFY(rec->last(WM_APP + 8));
    QTRY_VERIFY(rec->count(WM_PAINT) > paintsBefore);
    QVERIFY(procOnUiThread.load());
    QTRY_COMPARE(qtWidget(h)->windowTitle(), QStringLiteral("iPhone(abc)"));
    QTRY_COMPARE(kv::desk::windowTitle(h).value_or(""), std::string("iPhone(abc)"));
}

void tst_WindowMessages::childWindows()
{
    auto parentRec = std::make_shared<Recorder>();
    parentRec->handler = [](Hwnd h, UINT m, WPARAM, LPARAM) { return paintSolid(h, m, 0xFF0000FF); };
    const Hwnd parent = make(parentRec, "parent", 200, 100, 120, 100);
    auto childRec = std::make_shared<Recorder>();
    childRec->handler = [](Hwnd h, UINT m, WPARAM, LPARAM) { return paintSolid(h, m, 0xFF00FF00); };
    const Hwnd child = make(childRec, "", 5, 41, 40, 30, WS_CHILD | WS_VISIBLE, parent);
    QVERIFY(child != 0 && child != parent);
    QVERIFY(isWindow(child));
    QCOMPARE(getParent(child), parent);

    Rect r;
    QVERIFY(getWindowRect(child, r));
    // Child positions count from the parent's client corner: 200 + 5 = 205 and 100 + 41 = 141.
    QCOMPARE(r, (Rect{205, 141, 245, 171}));
    // Child windows are not on the desktop.
    const std::vector<Hwnd> all = enumWindows();
    QVERIFY(std::find(all.begin(), all.end(), parent) != all.end());
    QVERIFY(std::find(all.begin(), all.end(), child) == all.end());

    QTRY_VERIFY(parentRec->count(WM_PAINT) >= 1 && childRec->count(WM_PAINT) >= 1);
    // Printing the parent includes its children: (10, 50) falls in the child's area, x 5 to 45 and
    // y 41 to 71, and is green, while (100, 10) shows the parent's blue.
    QTRY_COMPARE(printWindow(parent).pixel(10, 50), qRgb(0, 255, 0));
    QCOMPARE(printWindow(parent).pixel(100, 10), qRgb(0, 0, 255));

    // Unhandled wheel turns reach the parent.
    sendWheel(child, toGlobal(child, 5, 5), 120);
    QVERIFY(childRec->last(WM_MOUSEWHEEL));
    QVERIFY(parentRec->last(WM_MOUSEWHEEL));
    QCOMPARE(wheelDelta(parentRec->last(WM_MOUSEWHEEL)->wParam), 120);
}

void tst_WindowMessages::regionTopmostAndWorkArea()
{
    auto rec = std::make_shared<Recorder>();
    const Hwnd h = make(rec, "shape", 10, 10, 390, 640);
    // The right and bottom edges are exclusive and the shape ends one pixel short of them, so
    // 391x641 covers exactly the 390x640 window: column 389 is inside the mask and 390 outside.
    const Region round = roundRectRegion(0, 0, 391, 641, 22, 22);
    QVERIFY(setWindowRegion(h, &round, true));
    const QRegion mask = qtWidget(h)->mask();
    QVERIFY(mask.contains(QPoint(195, 320)));
    QVERIFY(mask.contains(QPoint(389, 320)));
    QVERIFY(mask.contains(QPoint(195, 639)));
    QVERIFY(!mask.contains(QPoint(0, 0)));
    QVERIFY(!mask.contains(QPoint(389, 639)));
    QVERIFY(!mask.contains(QPoint(390, 320)));

    QVERIFY(!isTopmost(h));
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; the rectangle
    // check below confirms that the window stayed at 10, 10 with 390x640.
    QVERIFY(setWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    QVERIFY(isTopmost(h));
    QVERIFY(qtWidget(h)->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    // Qt hides a widget when its window flags are set through setWindowFlags, so staying visible
    // across the topmost change needs its own check.
    QVERIFY(qtWidget(h)->isVisible());
    Rect r;
    QVERIFY(getWindowRect(h, r));
    QCOMPARE(r, (Rect{10, 10, 400, 650}));
    QVERIFY(setWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
    QVERIFY(!isTopmost(h));
    QVERIFY(!(qtWidget(h)->windowHandle()->flags() & Qt::WindowStaysOnTopHint));

    Rect work;
    QVERIFY(getWorkArea(h, work));
    const QRect avail = qtWidget(h)->screen()->availableGeometry();
    // Built from left plus width because QRect::right() is one less than the exclusive edge that
    // Rect uses.
    QCOMPARE(work, (Rect{avail.left(), avail.top(), avail.left() + avail.width(), avail.top() + avail.height()}));
    QCOMPARE(systemWorkArea(), work);
}

void tst_WindowMessages::presentedFrameCoversPainting()
{
    auto rec = std::make_shared<Recorder>();
    rec->handler = [](Hwnd h, UINT m, WPARAM, LPARAM) { return paintSolid(h, m, 0xFF000000); };
    const Hwnd h = make(rec, "video", 0, 0, 64, 48);
    QTRY_VERIFY(rec->count(WM_PAINT) >= 1);

    // A BGRA frame of another size, from a decoder thread: stretched over the client.
    std::vector<std::uint8_t> frame(32 * 24 * 4);
    // Bytes run blue, green, red, alpha, so each pixel should read back as qRgb(0x20, 0xC0, 0x10).
    for (std::size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = 0x10;  // B
        frame[i + 1] = 0xC0;  // G
        frame[i + 2] = 0x20;  // R
        frame[i + 3] = 0xFF;  // A
    }
    std::thread decoder([&] { QVERIFY(presentBgra(h, frame.data(), 32, 24, 32 * 4)); });
    // Joined without running the event loop, so presentBgra has to return without waiting for the
    // UI thread, unlike sendMessage in workerThreadCalls.
    decoder.join();
    // Pixel (60, 44) lies outside the 32x24 source, so it has the frame's colour only if the frame
    // was stretched to 64x48.
    QTRY_COMPARE(printWindow(h).pixel(60, 44), qRgb(0x20, 0xC0, 0x10));
    // A row of 32 pixels needs 128 bytes; a stride of 16 is refused.
    QVERIFY(!presentBgra(h, frame.data(), 32, 24, 16));

    // Repaints underneath do not show through.
    invalidateRect(h, nullptr, true);
    // Read after the invalidation because the repaint comes later through the event loop; the wait
    // below then proves that one took place under the frame.
    const int paints = rec->count(WM_PAINT);
    QTRY_VERIFY(rec->count(WM_PAINT) > paints);
    QCOMPARE(printWindow(h).pixel(5, 5), qRgb(0x20, 0xC0, 0x10));

    QVERIFY(clearPresentation(h));
    QTRY_COMPARE(printWindow(h).pixel(5, 5), qRgb(0, 0, 0));
}

void tst_WindowMessages::desktopMessages()
{
    auto rec = std::make_shared<Recorder>();
    std::string copied;
    std::vector<std::uint32_t> senders;  // of each copy-data and WM_APP + 0x0B, in arrival order
    rec->handler = [&](Hwnd, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // Both kinds are noted in one list, so the checks below can compare who sent what in
        // arrival order.
        if (m == WM_COPYDATA || m == WM_APP + 0x0B)
            senders.push_back(messageSenderPid());
        if (m == WM_COPYDATA) {
            const auto* block = reinterpret_cast<const CopyDataStruct*>(l);
            // Blocks with another tag get 0 and leave copied alone; the 42 expected below
            // therefore proves that the tag came through.
            if (block->dwData != 0x4B565043)
                return 0;
            // Taken by length, so the text needs no terminating zero.
            copied.assign(static_cast<const char*>(block->lpData), block->cbData);
            return 42;
        }
        return std::nullopt;
    };
    const Hwnd h = make(rec, "iPhone(dev-7)", 0, 0, 100, 100);
    const std::string cls = getClassName(h);
    QCOMPARE(findWindow(cls, std::string("iPhone(dev-7)")), h);
    // Without a title the class alone decides.
    QCOMPARE(findWindow(cls, std::nullopt), h);
    QCOMPARE(windowProcessId(h), std::uint32_t(QCoreApplication::applicationPid()));
    QTRY_VERIFY(kv::desk::isVisible(h));
    QVERIFY(isWindowVisible(h));

    // Copy-data through the desktop's socket, answered by the procedure on the UI thread.
    std::atomic<bool> done{false};
    std::optional<std::int64_t> answer;
    std::thread sender([&] {
        answer = kv::desk::sendCopyData(0, h, 0x4B565043, R"({"on":1})");
        done = true;
    });
    // Keeps the UI thread handling messages while the sender waits for the procedure's answer;
    // answer itself is read only after the join.
    QTRY_VERIFY(done.load());
    sender.join();
    QCOMPARE(answer.value_or(-1), std::int64_t(42));
    QCOMPARE(copied, std::string(R"({"on":1})"));

    // Private messages arrive; system messages from another process, whose parameters could be
    // pointers, are dropped.
    QVERIFY(kv::desk::post(h, WM_SIZING, WMSZ_RIGHT, 0x1234));
    // Posted after the WM_SIZING, so once it has arrived a count of 0 means that message was
    // dropped and not merely late.
    QVERIFY(kv::desk::post(h, WM_APP + 0x0B, 1, (5000 << 16) | 2500));
    QTRY_VERIFY(rec->last(WM_APP + 0x0B));
    QCOMPARE(rec->last(WM_APP + 0x0B)->lParam, LPARAM((5000 << 16) | 2500));
    QCOMPARE(rec->count(WM_SIZING), 0);

    // The procedure learns which process sent a message from another process, as the kernel
    // reports it; its own threads' messages count as this process's.
    const auto self = std::uint32_t(QCoreApplication::applicationPid());
    QCOMPARE(senders, (std::vector<std::uint32_t>{self, self}));
    PeerProcess peer;
    QVERIFY(peer.start());
    // The block's bytes are passed to the peer in hex. The reply repeats the procedure's 42, so
    // the result crosses back to the other process.
    QCOMPARE(peer.command(QString("send 0 %1 %2 %3").arg(h).arg(0x4B565043).arg(PeerProcess::hex("{}"))),
             QString("sent 42"));
    QCOMPARE(peer.command(QString("post %1 %2 1 7").arg(h).arg(WM_APP + 0x0B)), QString("posted 1"));
    QTRY_COMPARE(senders.size(), std::size_t(4));
    // A local post after the peer's two messages has to report this process again; the peer's id
    // must not linger.
    QVERIFY(postMessage(h, WM_APP + 0x0B, 1, 8));
    QTRY_COMPARE(senders.size(), std::size_t(5));
    const auto peerPid = std::uint32_t(peer.pid());
    QCOMPARE(senders, (std::vector<std::uint32_t>{self, self, peerPid, peerPid, self}));

    // A raise request makes the window the foreground window.
    auto otherRec = std::make_shared<Recorder>();
    const Hwnd other = make(otherRec, "other", 300, 0, 100, 100);
    setForegroundWindow(other);
    // Another window has to hold the foreground first, or the raise below would have nothing to
    // change.
    QTRY_COMPARE(getForegroundWindow(), other);
    QVERIFY(kv::desk::requestRaise(h, kv::desk::RaiseToTop | kv::desk::RaiseForeground));
    QTRY_COMPARE(getForegroundWindow(), h);
    QTRY_VERIFY(rec->last(WM_ACTIVATE) && rec->last(WM_ACTIVATE)->wParam == WA_ACTIVE);
}

void tst_WindowMessages::destroyOrderAndAfterwards()
{
    auto rec = std::make_shared<Recorder>();
    std::vector<Hwnd> destroyed;
    bool windowDuringDestroy = true;
    rec->handler = [&](Hwnd h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) {
            // Stays true only if the handle was still valid in every WM_DESTROY.
            windowDuringDestroy = windowDuringDestroy && isWindow(h);
            destroyed.push_back(h);
        }
        return std::nullopt;
    };
    const std::string cls = registerRecorderClass(rec);
    const Hwnd owner = createWindow(0, cls, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, nullptr);
    const Hwnd child = createWindow(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, owner, 1, nullptr);
    // For a popup the parent argument names the owner, not a containing window; getOwner below
    // confirms it.
    const Hwnd owned =
        createWindow(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, "menu", WS_POPUP, 0, 0, 50, 50, owner, 0, nullptr);
    QCOMPARE(getOwner(owned), owner);
    QCOMPARE(getDlgItem(owner, 1), child);
    QVERIFY(setTimer(owner, 3, 1));

    QVERIFY(destroyWindow(owner));
    // Destroying the owner takes the other two along: the owned popup goes first, then the owner,
    // and its child after it.
    QCOMPARE(destroyed, (std::vector<Hwnd>{owned, owner, child}));
    QVERIFY(windowDuringDestroy);
    for (Hwnd h : {owner, child, owned})
        QVERIFY(!isWindow(h));
    QCOMPARE(findWindow(cls, std::nullopt), Hwnd(0));
    // Calls on a dead handle fail with false, for a second destroy as well as for a post.
    QVERIFY(!destroyWindow(owner));
    QVERIFY(!postMessage(owner, WM_APP, 0, 0));
    // Creation refused by the procedure.
    rec->handler = [](Hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        return m == WM_CREATE ? std::optional<LRESULT>(-1) : std::nullopt;
    };
    QCOMPARE(createWindow(0, cls, "refused", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr), Hwnd(0));
    // A refused creation returns 0 and leaves no window behind to be found by its class.
    QCOMPARE(findWindow(cls, std::nullopt), Hwnd(0));
    QCOMPARE(createWindow(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr), Hwnd(0));
}

QTEST_MAIN(tst_WindowMessages)
#include "tst_window_messages.moc"
