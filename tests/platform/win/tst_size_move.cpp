// Caption and corner drags: the layer's own loop, with tracking limits and the sizing correction.
#include "recorder.h"

#include <QTest>
#include <QWindow>

using namespace kvtest;

// Drives the layer's move and size loop with synthetic mouse and key events, then compares the
// window rectangle and the recorded messages with worked-out values. Each test builds an
// AspectWindow: its handler chooses the kind of drag through the hit test, supplies the tracking
// limits and rewrites proposals in WM_SIZING, while the recorder logs what arrives. Tests that
// count WM_SIZE or WM_MOVE clear the log first, since creation sends them too. Rect is declared a
// metatype because the drag table has a column of expected rectangles.
Q_DECLARE_METATYPE(kv::win::Rect)

namespace {

// A 4:3 window with a 20-pixel caption and 12-pixel corner handles; sizes held to 200x150..400x300.
struct AspectWindow {
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
    std::vector<WPARAM> sizingEdges;
    Hwnd hwnd = 0;

    AspectWindow()
    {
        // Works with the h it is handed, because messages already arrive inside createWindow while
        // hwnd is still 0. The lambda holds this, so the object must not be copied or moved.
        rec->handler = [this](Hwnd h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            switch (m) {
            case WM_NCHITTEST: {
                Point p{xFromLParam(l), yFromLParam(l)};
                screenToClient(h, p);
                Rect c;
                getClientRect(h, c);
                // Corners are tested before the caption: (2, 2) also lies in the 20-pixel strip
                // and would otherwise start a move. In the 240x180 client the lower corner begins
                // at (228, 168).
                if (p.x < 12 && p.y < 12)
                    return HTTOPLEFT;
                if (p.x >= c.right - 12 && p.y >= c.bottom - 12)
                    return HTBOTTOMRIGHT;
                return p.y < 20 ? HTCAPTION : HTCLIENT;
            }
            case WM_GETMINMAXINFO: {
                auto* mmi = reinterpret_cast<MinMaxInfo*>(l);
                mmi->minTrackSize = Point{200, 150};
                mmi->maxTrackSize = Point{400, 300};
                return 0;
            }
            case WM_SIZING: {
                sizingEdges.push_back(w);
                auto* r = reinterpret_cast<Rect*>(l);
                // The width leads and the height is derived from it, whatever height the pointer
                // proposed: 300 wide gives 225. Writing through the pointer hands the corrected
                // rectangle back to the loop.
                const int height = r->width() * 3 / 4;
                // The side opposite the dragged corner must stay put, so a top-left drag moves the
                // top and the other one the bottom.
                if (w == WMSZ_TOPLEFT)
                    r->top = r->bottom - height;
                else
                    r->bottom = r->top + height;
                return 1;
            }
            default:
                // Leaves the message to the layer, which is what turns a caption or corner press
                // into a drag.
                return std::nullopt;
            }
        };
        const std::string cls = registerRecorderClass(rec);
        hwnd = createWindow(0, cls, "aspect", WS_POPUP | WS_VISIBLE, 100, 100, 240, 180, 0, 0, nullptr);
    }
    // Runs before the members are destroyed, so messages sent during destruction still find
    // sizingEdges.
    ~AspectWindow() { destroyWindow(hwnd); }

    Rect rect() const
    {
        Rect r;
        getWindowRect(hwnd, r);
        return r;
    }
};

// Points are screen coordinates. The release repeats the last point, so it adds no movement of its
// own; with no points it falls on the press.
void drag(Hwnd h, QPoint from, QList<QPoint> through)
{
    sendMouse(h, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (QPoint p : through)
        sendMouse(h, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    sendMouse(h, QEvent::MouseButtonRelease, through.isEmpty() ? from : through.back(), Qt::LeftButton, Qt::NoButton);
}

}  // namespace

class tst_SizeMove : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        startup(argc, nullptr);
    }
    void drag_data();
    void drag();
    void escapeRestores();
    void chromePressTakenDoesNotDrag();
    void outsideChangesReachTheProcedure();
};

// The window manager resizes and moves the window (here: its platform window directly): the
// procedure hears of it as of the layer's own changes, and the window manager got its limits.
void tst_SizeMove::outsideChangesReachTheProcedure()
{
    AspectWindow win;
    QVERIFY(win.hwnd);
    QWidget* widget = qtWidget(win.hwnd);
    // The limits answered to WM_GETMINMAXINFO have become the widget's own by the time creation
    // returns.
    QCOMPARE(widget->minimumSize(), QSize(200, 150));
    QCOMPARE(widget->maximumSize(), QSize(400, 300));
    win.rec->log.clear();
    widget->windowHandle()->setGeometry(QRect(130, 120, 320, 240));
    QTRY_COMPARE(win.rect(), (Rect{130, 120, 450, 360}));
    // The window system may report the size and the position apart: each change comes announced.
    const std::vector<UINT> order = win.rec->messages({WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE});
    QCOMPARE(win.rec->count(WM_SIZE), 1);
    QCOMPARE(win.rec->count(WM_MOVE), 1);
    // Accepts one announcement shared by WM_MOVE then WM_SIZE, or a separate one before each; a
    // WM_MOVE directly after WM_SIZE fails.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] != WM_WINDOWPOSCHANGED)
            QVERIFY(i > 0 && (order[i - 1] == WM_WINDOWPOSCHANGED || order[i - 1] == WM_MOVE));
    QCOMPARE(win.rec->last(WM_SIZE)->lParam, makeLParam(320, 240));
    QCOMPARE(win.rec->last(WM_MOVE)->lParam, packPoint(130, 120));

    // The layer's own change is not taken for one from outside when the window system echoes it.
    win.rec->log.clear();
    QVERIFY(setWindowPos(win.hwnd, HWND_TOP, 100, 100, 240, 180, SWP_NOZORDER));
    QCOMPARE(win.rec->count(WM_SIZE), 1);
    // Gives the echo its chance to arrive; the count was already 1 before the event loop ran.
    QCoreApplication::processEvents();
    QCOMPARE(win.rec->count(WM_SIZE), 1);
    QCOMPARE(win.rect(), (Rect{100, 100, 340, 280}));
}

void tst_SizeMove::drag_data()
{
    QTest::addColumn<QPoint>("grab");  // client point pressed
    QTest::addColumn<QPoint>("delta");  // pointer movement
    QTest::addColumn<Rect>("expected");
    QTest::addColumn<int>("edge");  // 0: a move, no WM_SIZING

    QTest::newRow("caption moves") << QPoint(100, 10) << QPoint(35, -20) << Rect{135, 80, 375, 260} << 0;
    // Width 240 + 60 = 300, so the height becomes 225 instead of the proposed 190, and the bottom
    // 100 + 225 = 325.
    QTest::newRow("bottom-right keeps the top-left, corrected to 4:3")
        << QPoint(235, 175) << QPoint(60, 10) << Rect{100, 100, 400, 325} << int(WMSZ_BOTTOMRIGHT);
    QTest::newRow("held at the maximum tracking size")
        << QPoint(235, 175) << QPoint(1000, 1000) << Rect{100, 100, 500, 400} << int(WMSZ_BOTTOMRIGHT);
    QTest::newRow("held at the minimum tracking size")
        << QPoint(235, 175) << QPoint(-200, -200) << Rect{100, 100, 300, 250} << int(WMSZ_BOTTOMRIGHT);
    // Left goes to 60, making the width 340 - 60 = 280 and the height 210; the top is then 280 -
    // 210 = 70, not the pointer's 95.
    QTest::newRow("top-left keeps the bottom-right")
        << QPoint(2, 2) << QPoint(-40, -5) << Rect{60, 70, 340, 280} << int(WMSZ_TOPLEFT);
}

void tst_SizeMove::drag()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, delta);
    QFETCH(Rect, expected);
    QFETCH(int, edge);

    AspectWindow win;
    QVERIFY(win.hwnd);
    win.rec->log.clear();
    // Converted once, before the drag: the window may move under the pointer, and the same client
    // point would then map elsewhere.
    const QPoint from = toGlobal(win.hwnd, grab.x(), grab.y());
    // Two steps: every proposal is measured from where the drag began, not from the last step.
    ::drag(win.hwnd, from, {from + delta / 2, from + delta});
    QCOMPARE(win.rect(), expected);
    QCOMPARE(win.rec->messages({WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}),
             (std::vector<UINT>{WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE}));
    if (edge == 0) {
        QVERIFY(win.sizingEdges.empty());
        QCOMPARE(win.rec->count(WM_SIZE), 0);
        QCOMPARE(win.rec->last(WM_MOVE)->lParam, packPoint(expected.left, expected.top));
    } else {
        // One WM_SIZING for each of the two pointer steps, even in the maximum row, where both
        // steps end at 400x300.
        QCOMPARE(win.sizingEdges.size(), std::size_t(2));
        QCOMPARE(win.sizingEdges.back(), WPARAM(edge));
        QCOMPARE(win.rec->last(WM_SIZE)->lParam,
                 makeLParam(std::uint16_t(expected.width()), std::uint16_t(expected.height())));
    }
    // The release ended the drag: the pointer moves the window no more.
    sendMouse(win.hwnd, QEvent::MouseMove, from + delta + QPoint(50, 50));
    QCOMPARE(win.rect(), expected);
}

void tst_SizeMove::escapeRestores()
{
    AspectWindow win;
    const QPoint from = toGlobal(win.hwnd, 235, 175);
    sendMouse(win.hwnd, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(win.hwnd, QEvent::MouseMove, from + QPoint(80, 0), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(win.rect(), (Rect{100, 100, 420, 340}));
    QTest::keyClick(qtWidget(win.hwnd), Qt::Key_Escape);
    QCOMPARE(win.rect(), (Rect{100, 100, 340, 280}));
    QCOMPARE(win.rec->count(WM_EXITSIZEMOVE), 1);
    // The loop keeps the Escape for itself, so the procedure sees no key press.
    QCOMPARE(win.rec->count(WM_KEYDOWN), 0);
}

void tst_SizeMove::chromePressTakenDoesNotDrag()
{
    AspectWindow win;
    auto passOn = win.rec->handler;
    win.rec->handler = [&](Hwnd h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NCLBUTTONDOWN) {
            Point p{xFromLParam(l), yFromLParam(l)};
            screenToClient(h, p);
            // Client x 220 at y 10 still hit-tests as HTCAPTION, so it is the 0 returned here, not
            // the hit test, that prevents the drag.
            if (p.x > 200)
                return 0;  // a chip in the caption takes the press
        }
        return passOn(h, m, w, l);
    };
    const QPoint chip = toGlobal(win.hwnd, 220, 10);
    ::drag(win.hwnd, chip, {chip + QPoint(40, 40)});
    QCOMPARE(win.rect(), (Rect{100, 100, 340, 280}));
    QCOMPARE(win.rec->count(WM_ENTERSIZEMOVE), 0);
}

QTEST_MAIN(tst_SizeMove)
#include "tst_size_move.moc"
