// Size rules and placement of the cast window as arithmetic: tracking limits, the correction of a
// dragged rectangle, the panel width of a new client size, and the slot grid.
#include "cast/ui/placement.h"
#include "cast/ui/size_rules.h"

#include <QTest>

using namespace kvcast;
using kv::win::Point;
using kv::win::Rect;

// Checks how the cast window's size and position are worked out, again as arithmetic on
// rectangles. A dragged rectangle is reduced to a panel width, the geometry is rebuilt from it,
// and the rectangle is then refitted to the exact window size that results. Slot placement is
// separate: it lays windows out in a grid over the work area and wraps when the grid is full. Rect
// and Point are metatypes so that table columns can hold them.
Q_DECLARE_METATYPE(kv::win::Rect)
Q_DECLARE_METATYPE(kv::win::Point)

class tst_CastSizing : public QObject {
    Q_OBJECT

private slots:
    void limits();
    void sizing_data();
    void sizing();
    void sizedPanel_data();
    void sizedPanel();
    void slotGrid_data();
    void slotGrid();
};

void tst_CastSizing::limits()
{
    // The limits are the window sizes of the 260 and 520 panels: 260 x 462 of video plus 50 and 36
    // gives 310 x 498.
    QCOMPARE(trackLimits(false).minSize, (Point{310, 498}));
    QCOMPARE(trackLimits(false).maxSize, (Point{570, 960}));
    QCOMPARE(trackLimits(true).minSize, (Point{512, 296}));
    QCOMPARE(trackLimits(true).maxSize, (Point{974, 556}));
}

void tst_CastSizing::sizing_data()
{
    using namespace kv::win;
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("panel");  // before the drag
    QTest::addColumn<int>("edge");
    QTest::addColumn<Rect>("proposed");
    QTest::addColumn<Rect>("expected");

    // The window is 390 x 640 (portrait) or 654 x 376 (landscape) before the drag.
    QTest::newRow("right edge to 1000 wide is held at 570 x 960")
        << false << 340 << int(WMSZ_RIGHT) << Rect{100, 100, 1100, 740} << Rect{100, -220, 670, 740};
    // The height of 740 leaves 704 for the video, 704 * 9 / 16 = 396 for the panel and 446 for the
    // window. The right edge stays at 490, so the left moves to 490 - 446 = 44.
    QTest::newRow("bottom edge goes by the height")
        << false << 340 << int(WMSZ_BOTTOM) << Rect{100, 100, 490, 840} << Rect{44, 100, 490, 840};
    QTest::newRow("bottom-right by width keeps top-left")
        << false << 340 << int(WMSZ_BOTTOMRIGHT) << Rect{100, 100, 550, 750} << Rect{100, 100, 550, 846};
    // A corner follows the side dragged further. The height changed by 90 and the width by 40, so
    // 550 - 36 = 514 gives 289, evened to 288, and a window of 338 x 548.
    QTest::newRow("bottom-right by height keeps top-left")
        << false << 340 << int(WMSZ_BOTTOMRIGHT) << Rect{100, 100, 450, 650} << Rect{100, 100, 438, 648};
    QTest::newRow("top-left keeps bottom-right")
        << false << 340 << int(WMSZ_TOPLEFT) << Rect{80, 60, 490, 740} << Rect{78, 60, 490, 740};
    QTest::newRow("bottom-left keeps top-right")
        << false << 340 << int(WMSZ_BOTTOMLEFT) << Rect{95, 100, 490, 840} << Rect{44, 100, 490, 840};
    QTest::newRow("smaller than the smallest is held there")
        << false << 340 << int(WMSZ_BOTTOMRIGHT) << Rect{100, 100, 200, 300} << Rect{100, 100, 410, 598};
    QTest::newRow("landscape corner by width")
        << true << 340 << int(WMSZ_BOTTOMRIGHT) << Rect{100, 100, 930, 390} << Rect{100, 100, 928, 574};
    QTest::newRow("landscape corner by height")
        << true << 340 << int(WMSZ_BOTTOMRIGHT) << Rect{100, 100, 740, 500} << Rect{100, 100, 796, 500};
}

void tst_CastSizing::sizing()
{
    QFETCH(bool, landscape);
    QFETCH(int, panel);
    QFETCH(int, edge);
    QFETCH(Rect, proposed);

    CastGeometry g{.landscape = landscape};
    // The size before the drag must be set first, since a corner drag is judged by its change from
    // that size.
    setPanelWidth(g, panel);
    setPanelWidth(g, sizingPanelWidth(kv::win::WPARAM(edge), proposed, castWindowSize(g), landscape));
    // castWindowSize(g) now gives the corrected size, unlike in the call above. The rectangle is
    // changed in place, keeping the sides opposite the drag fixed.
    fitSizingRect(kv::win::WPARAM(edge), proposed, castWindowSize(g));
    QTEST(proposed, "expected");
}

void tst_CastSizing::sizedPanel_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("panel");

    // 999 marks the side that must be ignored: portrait takes 390 - 50 and landscape 376 - 36,
    // both 340.
    QTest::newRow("portrait by width") << false << 390 << 999 << 340;
    QTest::newRow("landscape by height") << true << 999 << 376 << 340;
}

void tst_CastSizing::sizedPanel()
{
    QFETCH(bool, landscape);
    QFETCH(int, clientWidth);
    QFETCH(int, clientHeight);
    QTEST(sizedPanelWidth(clientWidth, clientHeight, landscape), "panel");
}

void tst_CastSizing::slotGrid_data()
{
    QTest::addColumn<Rect>("work");
    QTest::addColumn<Point>("size");
    QTest::addColumn<int>("slot");
    QTest::addColumn<Point>("position");
    QTest::addColumn<int>("used");

    const Rect fullHd{0, 0, 1920, 1040};
    const Point initial{390, 640};
    // Columns are 390 + 16 = 406 apart, so four fit in 1920: the last ends at 1234 + 390 = 1624. A
    // second row would need more than 1040 of height, which leaves four slots.
    QTest::newRow("slot 0 sits 16 pixels in") << fullHd << initial << 0 << Point{16, 16} << 0;
    QTest::newRow("slot 1") << fullHd << initial << 1 << Point{422, 16} << 1;
    QTest::newRow("slot 3, last column") << fullHd << initial << 3 << Point{1234, 16} << 3;
    QTest::newRow("slot 4 wraps to slot 0") << fullHd << initial << 4 << Point{16, 16} << 0;
    // 9 modulo the four slots is 1.
    QTest::newRow("slot 9 wraps to slot 1") << fullHd << initial << 9 << Point{422, 16} << 1;
    QTest::newRow("work area offset") << Rect{100, 50, 2020, 1090} << initial << 2 << Point{928, 66} << 2;
    // Two rows of small windows: the second row starts below the first.
    QTest::newRow("second row") << Rect{0, 0, 1920, 1200} << Point{310, 498} << 5 << Point{16, 530} << 5;
    // A work area narrower than the window: one column, pushed back to the left edge.
    QTest::newRow("narrow work area") << Rect{0, 0, 300, 700} << initial << 0 << Point{0, 16} << 0;
    // 640 does not fit in 600, so the 16 pixel margin is given up and the window starts at the top
    // edge.
    QTest::newRow("short work area") << Rect{0, 0, 1920, 600} << initial << 0 << Point{16, 0} << 0;
    // The grid never has fewer than one slot, so slot 3 wraps to 0 and no division by zero can
    // arise.
    QTest::newRow("empty work area") << Rect{0, 0, 0, 0} << initial << 3 << Point{0, 0} << 0;
}

void tst_CastSizing::slotGrid()
{
    QFETCH(Rect, work);
    QFETCH(Point, size);
    QFETCH(int, slot);
    const SlotPlacement p = placeBySlot(work, size, slot);
    QTEST(p.position, "position");
    // The slot reported back is the one after wrapping, not the one asked for.
    QTEST(p.slot, "used");
}

QTEST_APPLESS_MAIN(tst_CastSizing)
#include "tst_cast_sizing.moc"
