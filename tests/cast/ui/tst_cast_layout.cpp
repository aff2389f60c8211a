// The cast window's geometry: panel widths, chrome rectangles, button rows and the hit test.
#include "cast/ui/cast_layout.h"

#include <QTest>

using namespace kvcast;
using kv::win::Rect;

// Checks the cast window's geometry as plain arithmetic, without opening a window. A panel width
// becomes a CastGeometry, computeLayout() turns that into chrome rectangles, and the hit and hover
// tests ask those rectangles about single points. Rectangles are half-open: left and top belong to
// them, right and bottom do not. Rect is declared as a metatype because the data tables carry it
// in QVariant columns.
Q_DECLARE_METATYPE(kv::win::Rect)

namespace {

// Goes through setPanelWidth(), so the width is limited to 260..520 and made even, and the video
// size is derived from it. Tests that need a size outside those rules must fill CastGeometry
// directly, as buttonRows() does.
CastGeometry geometryFor(bool landscape, int panelWidth)
{
    CastGeometry g{.landscape = landscape};
    setPanelWidth(g, panelWidth);
    return g;
}

// Side button k as its top and bottom (left and right are always W + 1 and W + 49).
QList<QPair<int, int>> rows(const ChromeLayout& layout)
{
    QList<QPair<int, int>> out;
    for (const Rect& r : layout.buttons) {
        // A button in the wrong column empties the whole list, so the comparison with seven
        // expected rows fails even when the tops and bottoms are right.
        if (r.left != layout.videoWidth + 1 || r.right != layout.videoWidth + 49)
            return {};
        out.append({r.top, r.bottom});
    }
    return out;
}

}  // namespace

class tst_CastLayout : public QObject {
    Q_OBJECT

private slots:
    void panelWidth_data();
    void panelWidth();
    void chromeRectangles();
    void buttonRows_data();
    void buttonRows();
    void qualityChip_data();
    void qualityChip();
    void hitTest_data();
    void hitTest();
    void hover_data();
    void hover();
};

void tst_CastLayout::panelWidth_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("videoWidth");
    QTest::addColumn<int>("videoHeight");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");

    // The window adds 50 to the video's width for the side column and 36 to its height for the
    // title strip: 340 x 604 becomes 390 x 640.
    QTest::newRow("initial") << false << 340 << 340 << 340 << 604 << 390 << 640;
    QTest::newRow("smallest portrait") << false << 260 << 260 << 260 << 462 << 310 << 498;
    QTest::newRow("largest portrait") << false << 520 << 520 << 520 << 924 << 570 << 960;
    QTest::newRow("smallest landscape") << true << 260 << 260 << 462 << 260 << 512 << 296;
    QTest::newRow("largest landscape") << true << 520 << 520 << 924 << 520 << 974 << 556;
    // A width out of range is moved to the nearest limit, not rejected: 100 gives 260, and 1000 in
    // the next row gives 520.
    QTest::newRow("below the range") << false << 100 << 260 << 260 << 462 << 310 << 498;
    QTest::newRow("above the range") << true << 1000 << 520 << 924 << 520 << 974 << 556;
    QTest::newRow("odd rounds down") << false << 341 << 340 << 340 << 604 << 390 << 640;
    // The long side is 16/9 of the panel, made whole and then even: 300 * 16 / 9 = 533.3, so 533
    // and then 532.
    QTest::newRow("long side rounded down to even") << false << 300 << 300 << 300 << 532 << 350 << 568;
}

void tst_CastLayout::panelWidth()
{
    QFETCH(bool, landscape);
    QFETCH(int, asked);
    const CastGeometry g = geometryFor(landscape, asked);
    QTEST(g.panelWidth, "panel");
    QTEST(g.videoWidth, "videoWidth");
    QTEST(g.videoHeight, "videoHeight");
    QTEST(castWindowSize(g).x, "windowWidth");
    QTEST(castWindowSize(g).y, "windowHeight");
}

void tst_CastLayout::chromeRectangles()
{
    // With W = 340 the strip is 390 wide. The chips and the close button are placed from its right
    // end, so the title is what gives way in a narrower window.
    const CastGeometry g = geometryFor(false, 340);
    const ChromeLayout l = computeLayout(g);
    QCOMPARE(l.pin, (Rect{8, 0, 32, 36}));
    QCOMPARE(l.title, (Rect{38, 0, 204, 36}));
    QCOMPARE(l.masterChip, (Rect{210, 0, 280, 36}));
    QCOMPARE(l.syncChip, (Rect{282, 0, 352, 36}));
    QCOMPARE(l.closeButton, (Rect{354, 0, 390, 36}));
    QCOMPARE(l.sideColumn, (Rect{340, 36, 390, 640}));
    QCOMPARE(l.stats, (Rect{342, 41, 388, 61}));
    // The child is inset in its 340 x 604 area, leaving 333 x 594, or W - 7 by H - 10. Client
    // coordinates include the 36 pixel strip, hence the top of 41.
    QCOMPARE(videoChildRect(g), (Rect{5, 41, 338, 635}));
}

void tst_CastLayout::buttonRows_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("videoWidth");
    QTest::addColumn<int>("videoHeight");
    QTest::addColumn<QList<QPair<int, int>>>("expected");

    // Five buttons run down from 92 and two are set against the bottom: 528 + 2 * 54 = 636, which
    // is 4 above the window's bottom of 640. Each is 38 high, the pitch less the gap.
    QTest::newRow("initial, pitch 54 gap 16")
        << false << 340 << 604
        << QList<QPair<int, int>>{{92, 130}, {146, 184}, {200, 238}, {254, 292}, {308, 346}, {528, 566}, {582, 620}};
    QTest::newRow("smallest portrait keeps pitch 54 gap 16")
        << false << 260 << 462
        << QList<QPair<int, int>>{{92, 130}, {146, 184}, {200, 238}, {254, 292}, {308, 346}, {386, 424}, {440, 478}};
    // Below a height of 420 the column starts at 84 instead of 92, and the pitch shrinks so that
    // both groups still fit: 196 + 22 = 218 ends the upper group, and the lower one starts at 236.
    QTest::newRow("smallest landscape, pitch 28 gap 6")
        << true << 462 << 260
        << QList<QPair<int, int>>{{84, 106}, {112, 134}, {140, 162}, {168, 190}, {196, 218}, {236, 258}, {264, 286}};
    QTest::newRow("largest landscape") << true << 924 << 520
                                       << QList<QPair<int, int>>{{92, 130},  {146, 184}, {200, 238}, {254, 292},
                                                                 {308, 346}, {444, 482}, {498, 536}};
    // f = 364: pitch 52, gap 13.
    QTest::newRow("landscape just above 420, squeezed")
        << true << 764 << 430
        << QList<QPair<int, int>>{{92, 131}, {144, 183}, {196, 235}, {248, 287}, {300, 339}, {358, 397}, {410, 449}};
    // c = 44, f = 302: pitch 43, gap 10.
    QTest::newRow("landscape 360") << true << 640 << 360
                                   << QList<QPair<int, int>>{{84, 117},  {127, 160}, {170, 203}, {213, 246},
                                                             {256, 289}, {306, 339}, {349, 382}};
    // Too low for both groups: all seven stacked from the top, each at least 24 high.
    QTest::newRow("stacked from the top")
        << true << 356 << 200
        << QList<QPair<int, int>>{{84, 106}, {108, 130}, {132, 154}, {156, 178}, {180, 202}, {204, 226}, {228, 250}};
}

void tst_CastLayout::buttonRows()
{
    QFETCH(bool, landscape);
    QFETCH(int, videoWidth);
    QFETCH(int, videoHeight);
    // Filled by hand because setPanelWidth() would raise the 200 high case to its minimum of 260,
    // and the stacked arrangement would never be reached.
    const CastGeometry g{.landscape = landscape,
                         .panelWidth = std::min(videoWidth, videoHeight),
                         .videoWidth = videoWidth,
                         .videoHeight = videoHeight};
    QTEST(rows(computeLayout(g)), "expected");
}

void tst_CastLayout::qualityChip_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("panel");
    QTest::addColumn<Rect>("expected");
    QTest::addColumn<int>("firstButtonTop");

    QTest::newRow("portrait") << false << 260 << Rect{263, 64, 307, 86} << 92;
    // 418 is the largest panel below 420, as 419 would round down to it. The video is 742 wide, so
    // the chip starts at 742 + 3 = 745.
    QTest::newRow("low landscape moves up") << true << 418 << Rect{745, 58, 789, 76} << 84;
    QTest::newRow("landscape at 420 stays") << true << 420 << Rect{749, 64, 793, 86} << 92;
}

void tst_CastLayout::qualityChip()
{
    QFETCH(bool, landscape);
    QFETCH(int, panel);
    const ChromeLayout l = computeLayout(geometryFor(landscape, panel));
    QTEST(l.qualityChip, "expected");
    // Checked together with the chip because they move as a pair: the chip ends at 76 above a
    // button at 84, or at 86 above one at 92.
    QTEST(l.buttons[0].top, "firstButtonTop");
}

void tst_CastLayout::hitTest_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<qint64>("expected");

    using namespace kv::win;
    // Initial window: W 340, H 604, client 390 x 640.
    QTest::newRow("title text drags") << 100 << 18 << qint64(HTCAPTION);
    QTest::newRow("strip bottom row drags") << 100 << 35 << qint64(HTCAPTION);
    QTest::newRow("pin is a control") << 20 << 5 << qint64(HTCLIENT);
    QTest::newRow("master chip") << 215 << 18 << qint64(HTCLIENT);
    QTest::newRow("sync chip") << 300 << 18 << qint64(HTCLIENT);
    // The master chip ends before 280 and the sync chip starts at 282, so x = 281 falls in the two
    // pixel gap and still drags the window.
    QTest::newRow("between the chips drags") << 281 << 18 << qint64(HTCAPTION);
    // There is no top-right resize handle: the close button reaches into that corner and must stay
    // clickable.
    QTest::newRow("close covers the top-right corner") << 389 << 0 << qint64(HTCLIENT);
    QTest::newRow("top-left handle") << 3 << 3 << qint64(HTTOPLEFT);
    // Handles are 12 pixels square, covering 0 to 11. x = 7 is also the last column before the
    // pin, which starts at 8.
    QTest::newRow("top-left handle ends at 11") << 7 << 11 << qint64(HTTOPLEFT);
    QTest::newRow("below the handle is caption") << 3 << 12 << qint64(HTCAPTION);
    QTest::newRow("bottom-left handle") << 0 << 628 << qint64(HTBOTTOMLEFT);
    QTest::newRow("bottom-left handle ends at 11") << 11 << 639 << qint64(HTBOTTOMLEFT);
    QTest::newRow("bottom-right handle") << 389 << 639 << qint64(HTBOTTOMRIGHT);
    // The first column of the handle: 390 - 12 = 378, and likewise 640 - 12 = 628 for its top row.
    QTest::newRow("bottom-right handle starts at W + 38") << 378 << 628 << qint64(HTBOTTOMRIGHT);
    // Plain edges offer no resizing; the corners are the handles.
    QTest::newRow("no bottom edge handle") << 200 << 639 << qint64(HTCLIENT);
    QTest::newRow("no right edge handle") << 389 << 400 << qint64(HTCLIENT);
    QTest::newRow("side button") << 360 << 100 << qint64(HTCLIENT);
    QTest::newRow("video") << 150 << 300 << qint64(HTCLIENT);
}

void tst_CastLayout::hitTest()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(qint64, expected);
    QCOMPARE(qint64(chromeHitTest(computeLayout(geometryFor(false, 340)), x, y)), expected);
}

void tst_CastLayout::hover_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("button");

    // The first pixel inside button 0. For a button, both lookups give its index.
    QTest::newRow("first button") << 341 << 92 << 0 << 0;
    // 130 is the button's bottom and so already outside it; the next button starts at 146.
    QTest::newRow("gap below button 0") << 360 << 130 << kPartNone << -1;
    QTest::newRow("last button") << 388 << 619 << 6 << 6;
    // Chips, pin and close have a hover part but are no side button, so the second lookup gives -1
    // for them.
    QTest::newRow("sync chip") << 282 << 0 << kPartSyncChip << -1;
    QTest::newRow("master chip") << 279 << 35 << kPartMasterChip << -1;
    QTest::newRow("pin") << 8 << 10 << kPartPin << -1;
    QTest::newRow("quality chip") << 343 << 64 << kPartQualityChip << -1;
    QTest::newRow("close") << 354 << 10 << kPartClose << -1;
    QTest::newRow("statistics box") << 350 << 50 << kPartNone << -1;
    QTest::newRow("video") << 100 << 100 << kPartNone << -1;
}

void tst_CastLayout::hover()
{
    QFETCH(int, x);
    QFETCH(int, y);
    const ChromeLayout l = computeLayout(geometryFor(false, 340));
    QTEST(hoverPartAt(l, x, y), "part");
    QTEST(chromePartAt(l, x, y), "button");
}

QTEST_APPLESS_MAIN(tst_CastLayout)
#include "tst_cast_layout.moc"
