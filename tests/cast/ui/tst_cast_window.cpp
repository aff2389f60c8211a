// The cast window on the offscreen platform: creation and placement, corner drags and the size
// rules, caption and chip presses, hover, rotation, Esc, and the painted chrome in both themes.
#include "cast/session/cast_state.h"
#include "cast/ui/cast_window.h"
#include "tests/platform/win/recorder.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <vector>

using namespace kvcast;
using namespace kvtest;

Q_DECLARE_METATYPE(kv::win::Rect)

namespace {

// What the window's hooks saw and what its painting is fed.
struct Fixture {
    ChromeStatus status;
    std::vector<Point> clicks;  // presses offered to the chrome
    bool takeClicks = false;
    struct Geometry {
        int width, height;
        bool landscape;
    };
    std::vector<Geometry> presenter;
};

Fixture fixture;

Rect windowRect(Hwnd h)
{
    Rect r;
    getWindowRect(h, r);
    return r;
}

Rect childRect(Hwnd parent)
{
    Rect r;
    getWindowRect(castVideoChild(), r);
    Point origin{0, 0};
    clientToScreen(parent, origin);
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

void drag(Hwnd h, QPoint from, QPoint delta)
{
    sendMouse(h, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendMouse(h, QEvent::MouseMove, from + delta, Qt::NoButton, Qt::LeftButton);
    sendMouse(h, QEvent::MouseButtonRelease, from + delta, Qt::LeftButton, Qt::NoButton);
}

// A colour channel by channel within a tolerance (anti-aliasing and alpha rounding).
bool near(QRgb actual, QRgb expected, int tolerance = 3)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance
        && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance
        && std::abs(qBlue(actual) - qBlue(expected)) <= tolerance;
}

QRgb over(std::uint32_t top, int alpha, std::uint32_t bottom)
{
    auto mix = [&](int shift) {
        return (int((top >> shift) & 0xFF) * alpha + int((bottom >> shift) & 0xFF) * (255 - alpha) + 127) / 255;
    };
    return qRgb(mix(16), mix(8), mix(0));
}

// How many pixels of the area are near the colour.
int countNear(const QImage& image, const Rect& area, QRgb colour, int tolerance)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (near(image.pixel(x, y), colour, tolerance))
                ++n;
    return n;
}

// Around the centre of the initial video child, where "正在连接云机…" is drawn.
const Rect connectingText{100, 320, 250, 360};

void saveShot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image.save(dir + "/" + name + ".png");
}

}  // namespace

class tst_CastWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createdAndPlaced();
    void secondWindowTakesTheNextSlot();
    void cornerDrags_data();
    void cornerDrags();
    void sizeChangeHeldToExactSize();
    void windowManagerResizeHeldToExactSize();
    void captionDragsChipDoesNot();
    void hoverAndLeave();
    void rotation();
    void escapeDestroys();
    void paintedChrome_data();
    void paintedChrome();
    void afterFirstFrame();
    void gapRepaintsOnlyTheStatisticsBox();
    void chipStates();
    void presenterDrawsIntoTheChild();

private:
    Hwnd window = 0;
};

void tst_CastWindow::initTestCase()
{
    int argc = 0;
    startup(argc, nullptr);
    QCOMPARE(systemWorkArea(), (Rect{0, 0, 1920, 1080}));

    CastWindowHooks hooks;
    hooks.status = [] { return fixture.status; };
    hooks.chromeClick = [](Hwnd, int x, int y) {
        fixture.clicks.push_back({x, y});
        return fixture.takeClicks;
    };
    hooks.videoGeometry = [](int w, int h, bool landscape) { fixture.presenter.push_back({w, h, landscape}); };
    QVERIFY(registerCastWindowClasses(std::move(hooks)));
}

void tst_CastWindow::init()
{
    fixture = Fixture{};
    darkTheme = true;
    window = createCastWindow("dev-7");
    QVERIFY(window);
}

void tst_CastWindow::cleanup()
{
    if (isWindow(window))
        destroyWindow(window);
}

void tst_CastWindow::createdAndPlaced()
{
    QCOMPARE(getClassName(window), std::string("KvPcCast"));
    QCOMPARE(getWindowText(window), std::string("iPhone(dev-7)"));
    QVERIFY(isWindowVisible(window));
    // Slot 0 sits 16 pixels in from the work area's corner.
    QCOMPARE(windowRect(window), (Rect{16, 16, 406, 656}));
    QVERIFY(castVideoChild());
    QCOMPARE(getClassName(castVideoChild()), std::string("KvCastVideo"));
    QCOMPARE(getParent(castVideoChild()), window);
    QCOMPARE(childRect(window), (Rect{5, 41, 338, 635}));
    QVERIFY(castVideoSurface());
    QCOMPARE(castWindowState().layout.buttons[6], (Rect{341, 582, 389, 620}));

    // The painted title: connecting until the first frame; an empty device id reads "-".
    QCOMPARE(chromeTitle("dev-7", false), std::string("iPhone(dev-7) · 正在连接…"));
    QCOMPARE(chromeTitle("dev-7", true), std::string("iPhone(dev-7)"));
    QCOMPARE(chromeTitle("", true), std::string("iPhone(-)"));
}

void tst_CastWindow::secondWindowTakesTheNextSlot()
{
    // --slot not given: the number of other visible cast windows is the slot.
    const Hwnd second = createCastWindow("dev-8");
    QVERIFY(second);
    QCOMPARE(windowRect(second), (Rect{422, 16, 812, 656}));
    destroyWindow(second);
}

void tst_CastWindow::cornerDrags_data()
{
    QTest::addColumn<QPoint>("grab");  // client point pressed
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<Rect>("expected");

    // The window starts at (16, 16, 406, 656).
    QTest::newRow("1000 wide is held at 570 x 960") << QPoint(385, 635) << QPoint(610, 0) << Rect{16, 16, 586, 976};
    QTest::newRow("bottom-right by height keeps top-left")
        << QPoint(385, 635) << QPoint(10, 100) << Rect{16, 16, 462, 756};
    QTest::newRow("top-left keeps bottom-right") << QPoint(3, 3) << QPoint(-10, -100) << Rect{-40, -84, 406, 656};
    QTest::newRow("bottom-left keeps top-right") << QPoint(3, 635) << QPoint(60, -5) << Rect{76, 16, 406, 550};
    QTest::newRow("held at the smallest") << QPoint(385, 635) << QPoint(-300, -300) << Rect{16, 16, 326, 514};
}

void tst_CastWindow::cornerDrags()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, delta);
    QFETCH(Rect, expected);
    drag(window, toGlobal(window, grab.x(), grab.y()), delta);
    QCOMPARE(windowRect(window), expected);
    const CastGeometry& g = castWindowState().geometry;
    QCOMPARE(castWindowSize(g).x, expected.width());
    QCOMPARE(castWindowSize(g).y, expected.height());
    QCOMPARE(childRect(window), (Rect{5, 41, g.videoWidth - 2, g.videoHeight + 31}));
    QVERIFY(!fixture.presenter.empty());
    QCOMPARE(fixture.presenter.back().width, g.videoWidth - 7);
    QCOMPARE(fixture.presenter.back().height, g.videoHeight - 10);
    QCOMPARE(castWindowState().layout.sideColumn, (Rect{g.videoWidth, 36, g.videoWidth + 50, g.videoHeight + 36}));
}

void tst_CastWindow::sizeChangeHeldToExactSize()
{
    // A size from outside the sizing loop: the width decides, the height follows.
    QVERIFY(setWindowPos(window, 0, 0, 0, 1000, 300, SWP_NOMOVE | SWP_NOZORDER));
    QCOMPARE(windowRect(window), (Rect{16, 16, 586, 976}));
    QCOMPARE(castWindowState().geometry.panelWidth, 520);
}

// The window manager resizes the window (its platform window directly): the same size rule runs.
void tst_CastWindow::windowManagerResizeHeldToExactSize()
{
    qtWidget(window)->windowHandle()->setGeometry(QRect(16, 16, 700, 900));
    QTRY_COMPARE(castWindowState().geometry.panelWidth, 520);
    QTRY_COMPARE(windowRect(window), (Rect{16, 16, 586, 976}));
    QCOMPARE(qtWidget(window)->geometry(), QRect(16, 16, 570, 960));
}

void tst_CastWindow::captionDragsChipDoesNot()
{
    // The title text is caption: offered to the chrome, not taken, so it drags.
    const QPoint title = toGlobal(window, 100, 18);
    drag(window, title, QPoint(35, 20));
    QCOMPARE(windowRect(window), (Rect{51, 36, 441, 676}));
    QCOMPARE(fixture.clicks.size(), std::size_t(1));
    QCOMPARE(fixture.clicks.back(), (Point{100, 18}));

    // The sync chip lies in the strip but is a control: the press is offered and nothing drags, even
    // when the chrome does not take it.
    const QPoint chip = toGlobal(window, 300, 18);
    drag(window, chip, QPoint(40, 40));
    QCOMPARE(windowRect(window), (Rect{51, 36, 441, 676}));
    QTRY_COMPARE(fixture.clicks.size(), std::size_t(2));
    QCOMPARE(fixture.clicks.back(), (Point{300, 18}));

    // A caption press the chrome takes does not drag either.
    fixture.takeClicks = true;
    drag(window, title, QPoint(35, 20));
    QCOMPARE(windowRect(window), (Rect{51, 36, 441, 676}));
}

void tst_CastWindow::hoverAndLeave()
{
    const Rect button0{341, 92, 389, 130};
    QTRY_VERIFY(countNear(printWindow(window), button0, 0xDCBE82, 12) > 5);
    QCOMPARE(countNear(printWindow(window), button0, 0xF2C660, 12), 0);
    sendMouse(window, QEvent::MouseMove, toGlobal(window, 360, 100));
    QTRY_COMPARE(castWindowState().hoverPart, 0);
    // The hovered button's glyph and label turn to the highlight.
    QTRY_VERIFY(countNear(printWindow(window), button0, 0xF2C660, 12) > 5);
    saveShot(printWindow(window), "cast-window-hover");
    sendMouse(window, QEvent::MouseMove, toGlobal(window, 300, 10));
    QTRY_COMPARE(castWindowState().hoverPart, kPartSyncChip);
    // Into the video child: the main window's client is left.
    QWidget* child = qtWidget(castVideoChild());
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(child, &enter);
    QTRY_COMPARE(castWindowState().hoverPart, kPartNone);
}

void tst_CastWindow::rotation()
{
    rotateCastWindow(window);
    QCOMPARE(windowRect(window), (Rect{16, 16, 670, 392}));
    QCOMPARE(childRect(window), (Rect{5, 41, 602, 371}));
    QVERIFY(!fixture.presenter.empty());
    QCOMPARE(fixture.presenter.back().width, 597);
    QCOMPARE(fixture.presenter.back().height, 330);
    QVERIFY(fixture.presenter.back().landscape);
    // Landscape below 420: the quality chip moves up and the buttons start at 84.
    QCOMPARE(castWindowState().layout.qualityChip, (Rect{607, 58, 651, 76}));
    QCOMPARE(castWindowState().layout.buttons[0].top, 84);

    // The whole window repaints: the strip across the new width, the column at its new place.
    QImage shot;
    QTRY_VERIFY((shot = printWindow(window),
                 shot.size() == QSize(654, 376) && near(shot.pixel(420, 5), over(0x1A202C, 220, 0x151A24))
                     && near(shot.pixel(630, 283), over(0x181E2A, 210, 0x151A24))));
    saveShot(shot, "cast-window-landscape");

    rotateCastWindow(window);
    QCOMPARE(windowRect(window), (Rect{16, 16, 406, 656}));
    QVERIFY(!fixture.presenter.back().landscape);
}

void tst_CastWindow::escapeDestroys()
{
    QTest::keyClick(qtWidget(window), Qt::Key_Escape);
    QTRY_VERIFY(!isWindow(window));
    QCOMPARE(castVideoChild(), Hwnd(0));
}

void tst_CastWindow::paintedChrome_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<uint>("accent");
    QTest::newRow("dark") << true << 0xE8A33Du;
    QTest::newRow("light") << false << 0xE8871Eu;
}

void tst_CastWindow::paintedChrome()
{
    QFETCH(bool, dark);
    QFETCH(uint, accent);
    darkTheme = dark;
    invalidateRect(window, nullptr, false);
    QImage shot;
    // Before any video: "开流…" in the accent in the statistics box, the grey connecting text in the
    // video child.
    QTRY_VERIFY(
        (shot = printWindow(window),
         countNear(shot, {342, 41, 388, 61}, accent, 40) > 8 && countNear(shot, connectingText, 0xA0A0A0, 40) > 20));
    saveShot(shot, dark ? "cast-window-dark" : "cast-window-light");

    QVERIFY(near(shot.pixel(100, 5), over(0x1A202C, 220, 0x151A24)));  // title strip
    QVERIFY(near(shot.pixel(365, 400), over(0x181E2A, 210, 0x151A24)));  // side column
    QVERIFY(near(shot.pixel(2, 300), 0x151A24));  // body margin
    QVERIFY(near(shot.pixel(100, 637), 0x151A24));
    QVERIFY(near(shot.pixel(100, 300), 0x000000));  // video child
    // Statistics box: black at alpha 140 over the column behind the text.
    QVERIFY(near(shot.pixel(345, 51), over(0x000000, 140, over(0x181E2A, 210, 0x151A24) & 0xFFFFFF)));
    // Master chip: ticked accent check box; sync chip off: only an outlined box.
    QVERIFY(near(shot.pixel(224, 21), accent));
    QVERIFY(countNear(shot, {288, 12, 300, 24}, accent, 30) == 0);
    // The close button's "×" in the accent.
    QVERIFY(countNear(shot, {354, 0, 390, 36}, accent, 40) > 5);
    // Side button glyphs and labels in the icon colour.
    QVERIFY(countNear(shot, {341, 92, 389, 130}, 0xDCBE82, 40) > 20);
    QVERIFY(countNear(shot, {341, 582, 389, 620}, 0xDCBE82, 40) > 20);
    // Title text in white.
    QVERIFY(countNear(shot, {38, 0, 204, 36}, 0xFFFFFF, 30) > 30);
}

void tst_CastWindow::afterFirstFrame()
{
    QImage shot;
    QTRY_VERIFY((shot = printWindow(window), countNear(shot, connectingText, 0xA0A0A0, 40) > 20));
    const QRgb column = over(0x181E2A, 210, 0x151A24);

    // A frame shown but no gap yet: no statistics box, no connecting text.
    fixture.status.firstFrameShown = true;
    invalidateChrome(window);
    invalidateRect(castVideoChild(), nullptr, false);
    QTRY_VERIFY((shot = printWindow(window), countNear(shot, connectingText, 0xA0A0A0, 40) == 0));
    QTRY_VERIFY((shot = printWindow(window), near(shot.pixel(345, 51), column)));

    // A gap: "33ms" in the statistics colour.
    fixture.status.statGapMs = 33;
    invalidateChrome(window);
    QTRY_VERIFY((shot = printWindow(window), countNear(shot, {342, 41, 388, 61}, 0x48C78E, 40) > 8));
    saveShot(shot, "cast-window-playing");
}

void tst_CastWindow::gapRepaintsOnlyTheStatisticsBox()
{
    const Rect box{342, 41, 388, 61};
    const Point pin{10, 30};
    const QRgb column = over(0x181E2A, 210, 0x151A24);
    const QRgb strip = over(0x1A202C, 220, 0x151A24);
    fixture.status.firstFrameShown = true;
    fixture.status.statGapMs = 33;
    invalidateChrome(window);
    QImage shot;
    QTRY_VERIFY((shot = printWindow(window), countNear(shot, box, 0x48C78E, 40) > 8));

    // The gap gone and the window pinned, but only the box invalidated: the box is painted again
    // over the column it covers, the pin is left as it was until the chrome is invalidated.
    fixture.status.statGapMs = 0;
    castWindowState().topmost = true;
    invalidateChromeStats(window);
    QTRY_VERIFY((shot = printWindow(window), near(shot.pixel(345, 51), column)));
    QCOMPARE(countNear(shot, box, 0x48C78E, 40), 0);
    QVERIFY(near(shot.pixel(pin.x, pin.y), strip));
    invalidateChrome(window);
    QTRY_VERIFY((shot = printWindow(window), near(shot.pixel(pin.x, pin.y), over(0xF2C660, 90, strip & 0xFFFFFF), 4)));
    castWindowState().topmost = false;
}

void tst_CastWindow::chipStates()
{
    const Point syncBox{298, 22};  // inside the sync chip's check box, clear of the tick
    QImage shot;
    QTRY_VERIFY((shot = printWindow(window), countNear(shot, {342, 64, 388, 86}, 0x8B94A3, 30) > 8));  // "标清"
    QVERIFY(!near(shot.pixel(syncBox.x, syncBox.y), 0xE8A33D, 30));

    fixture.status.groupSync = true;
    fixture.status.streamBusy = true;
    castWindowState().topmost = true;
    invalidateChrome(window);
    // Sync on: a ticked accent box; pinned: the highlight box behind the pin.
    QTRY_VERIFY((shot = printWindow(window), near(shot.pixel(syncBox.x, syncBox.y), 0xE8A33D)));
    QVERIFY(near(shot.pixel(10, 30), over(0xF2C660, 90, over(0x1A202C, 220, 0x151A24) & 0xFFFFFF), 4));
    // A stream restart running: the quality chip reads "…", no level name.
    QVERIFY(countNear(shot, {342, 64, 388, 86}, 0x8B94A3, 30) < 8);
    saveShot(shot, "cast-window-sync-pinned-busy");
}

void tst_CastWindow::presenterDrawsIntoTheChild()
{
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(qRgb(0x20, 0xC0, 0x10));
    QVERIFY(castVideoSurface()->show(picture));
    // The picture fills the child, stretched; the chrome around it stays.
    QTRY_VERIFY(near(printWindow(window).pixel(100, 300), qRgb(0x20, 0xC0, 0x10)));
    QVERIFY(near(printWindow(window).pixel(6, 42), qRgb(0x20, 0xC0, 0x10)));
    QVERIFY(near(printWindow(window).pixel(365, 400), over(0x181E2A, 210, 0x151A24)));
    destroyWindow(window);
    QVERIFY(!castVideoSurface()->show(picture));
}

int main(int argc, char** argv)
{
    // One 1920 x 1080 screen, so that the slot grid has four columns; set before the application.
    const QString config = qEnvironmentVariable("KV_TEST_SCRATCH", QDir::tempPath()) + "/screens.json";
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    tst_CastWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cast_window.moc"
