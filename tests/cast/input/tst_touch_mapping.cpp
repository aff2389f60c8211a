// Where a mouse point on the video child lands on the device, what a wheel notch becomes, and the
// relative form of touches between the windows of a group.
#include "cast/ui/cast_layout.h"
#include "cast/ui/touch_mapping.h"

#include <QtTest>

using namespace kvcast;
namespace win = kv::win;

// Needed at global scope for win::Point to serve as a test column.
Q_DECLARE_METATYPE(win::Point)

namespace {

// The video child's client size for a panel width in either orientation.
win::Point childSize(int panelWidth, bool landscape)
{
    // The size comes from the layout code, so rows built on this helper follow a change of the
    // frame there, and their expected numbers may have to change with it.
    CastGeometry g;
    g.landscape = landscape;
    setPanelWidth(g, panelWidth);
    const win::Rect r = videoChildRect(g);
    return {r.width(), r.height()};
}

}  // namespace

class TstTouchMapping : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void degenerateSizes();
    void wheelSwipe_data();
    void wheelSwipe();
    void peerPacking_data();
    void peerPacking();
    void kinds();
};

void TstTouchMapping::mapping_data()
{
    QTest::addColumn<int>("cw");
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("sh");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<win::Point>("point");
    QTest::addColumn<win::Point>("expected");

    // A child of 333 x 594 over the default stream of 750 x 1334.
    QTest::newRow("portrait top-left") << 333 << 594 << 750 << 1334 << false << win::Point{0, 0} << win::Point{0, 0};
    // A pixel maps by its left and top edge with truncation, so the last one falls short of 749
    // and 1333: 332 * 750 / 333 = 747 and 593 * 1334 / 594 = 1331.
    QTest::newRow("portrait last pixel") << 333 << 594 << 750 << 1334 << false << win::Point{332, 593}
                                         << win::Point{747, 1331};
    QTest::newRow("portrait centre") << 333 << 594 << 750 << 1334 << false << win::Point{166, 297}
                                     << win::Point{373, 667};
    QTest::newRow("portrait beyond bottom-right")
        << 333 << 594 << 750 << 1334 << false << win::Point{400, 700} << win::Point{749, 1333};
    // The first pixel outside gives exactly 750, one beyond the space, and is clamped to 749.
    QTest::newRow("portrait right of the child")
        << 333 << 594 << 750 << 1334 << false << win::Point{333, 10} << win::Point{749, 22};
    QTest::newRow("portrait above and left")
        << 333 << 594 << 750 << 1334 << false << win::Point{-40, -1} << win::Point{0, 0};
    // Mouse messages pack each coordinate into a signed 16-bit half; these are the ends of that
    // range.
    QTest::newRow("portrait far outside (16-bit extremes)")
        << 333 << 594 << 750 << 1334 << false << win::Point{32767, -32768} << win::Point{749, 0};

    // The initial window: 340 x 604 video, child 333 x 594; the device reported 1170 x 2532.
    const win::Point initial = childSize(340, false);
    QTest::newRow("initial window, reported space")
        << initial.x << initial.y << 1170 << 2532 << false << win::Point{332, 593} << win::Point{1166, 2527};
    // Smallest and largest portrait windows.
    const win::Point smallest = childSize(260, false);
    QTest::newRow("smallest portrait, bottom-right")
        << smallest.x << smallest.y << 750 << 1334 << false << win::Point{smallest.x - 1, smallest.y - 1}
        << win::Point{747, 1331};
    const win::Point largest = childSize(520, false);
    // The middle gives 374 and not 375, because the width is odd and its half is cut.
    QTest::newRow("largest portrait, centre") << largest.x << largest.y << 750 << 1334 << false
                                              << win::Point{largest.x / 2, largest.y / 2} << win::Point{374, 667};

    // Landscape: the child's left edge is the device's top, its bottom edge the device's left.
    const win::Point land = childSize(340, true);  // 597 x 330
    // The device's x is measured from the child's bottom edge: row 0 gives 330 * 750 / 330 = 750,
    // clamped to 749, and row 329 gives 1 * 750 / 330 = 2.
    QTest::newRow("landscape top-left") << land.x << land.y << 750 << 1334 << true << win::Point{0, 0}
                                        << win::Point{749, 0};
    QTest::newRow("landscape bottom-left")
        << land.x << land.y << 750 << 1334 << true << win::Point{0, land.y - 1} << win::Point{2, 0};
    QTest::newRow("landscape bottom-right")
        << land.x << land.y << 750 << 1334 << true << win::Point{land.x - 1, land.y - 1} << win::Point{2, 1331};
    QTest::newRow("landscape top-right") << land.x << land.y << 750 << 1334 << true << win::Point{land.x - 1, 0}
                                         << win::Point{749, 1331};
    QTest::newRow("landscape centre") << land.x << land.y << 750 << 1334 << true << win::Point{land.x / 2, land.y / 2}
                                      << win::Point{375, 665};
    QTest::newRow("landscape below the child")
        << land.x << land.y << 750 << 1334 << true << win::Point{100, land.y + 50} << win::Point{0, 223};
    QTest::newRow("landscape left of and above the child")
        << land.x << land.y << 750 << 1334 << true << win::Point{-30, -30} << win::Point{749, 0};
    const win::Point landSmall = childSize(260, true);
    // One row of a lower child covers more of the 750 units, so the bottom row lands on 3 here.
    QTest::newRow("smallest landscape, bottom-right")
        << landSmall.x << landSmall.y << 750 << 1334 << true << win::Point{landSmall.x - 1, landSmall.y - 1}
        << win::Point{3, 1331};
}

void TstTouchMapping::mapping()
{
    QFETCH(int, cw);
    QFETCH(int, ch);
    QFETCH(int, sw);
    QFETCH(int, sh);
    QFETCH(bool, landscape);
    QFETCH(win::Point, point);
    QFETCH(win::Point, expected);
    const win::Point got = mapToTouchSpace(cw, ch, sw, sh, landscape, win::packPoint(point.x, point.y));
    QCOMPARE(got.x, expected.x);
    QCOMPARE(got.y, expected.y);
}

void TstTouchMapping::degenerateSizes()
{
    // A child of no size yet and a touch space not reported: no division by zero, a point on the space.
    const win::Point zero = mapToTouchSpace(0, -5, 0, 1, false, win::packPoint(3, 4));
    QCOMPARE(zero.x, 0);
    QCOMPARE(zero.y, 0);
    const win::Point land = mapToTouchSpace(0, 0, 750, 1334, true, win::packPoint(0, 0));
    QCOMPARE(land.x, 749);
    QCOMPARE(land.y, 0);
}

void TstTouchMapping::wheelSwipe_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("y0");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("toY");  // -1: no swipe

    // One notch is 8 % of the height, cut to whole units: 1334 * 0.08 gives 106, so 500 becomes
    // 606 or 394.
    QTest::newRow("one notch away: down by 8 %") << 120 << 500 << 1334 << 606;
    QTest::newRow("one notch towards: up") << -120 << 500 << 1334 << 394;
    QTest::newRow("three notches at once") << 360 << 200 << 1334 << 520;
    // Five notches would be 40 %, 533 units; the limit of a third, 444, gives 200 + 444 = 644.
    QTest::newRow("five notches: a third of the height") << 600 << 200 << 1334 << 644;
    QTest::newRow("half a notch counts as one") << 60 << 500 << 1334 << 606;
    QTest::newRow("small negative delta counts as one up") << -1 << 500 << 1334 << 394;
    // 8 % of 300 is 24, raised to the minimum of 36. In the next row the minimum gives way to a
    // third of the height, 90 / 3 = 30.
    QTest::newRow("short screen: at least 36") << 120 << 100 << 300 << 136;
    QTest::newRow("tiny screen: at most a third") << 120 << 10 << 90 << 40;
    QTest::newRow("clamped at the bottom") << 120 << 1300 << 1334 << 1333;
    QTest::newRow("clamped at the top") << -120 << 50 << 1334 << 0;
    QTest::newRow("already at the bottom: nothing") << 120 << 1333 << 1334 << -1;
    QTest::newRow("already at the top: nothing") << -240 << 0 << 1334 << -1;
    QTest::newRow("zero delta: nothing") << 0 << 500 << 1334 << -1;
    QTest::newRow("no touch space: nothing to move in") << 120 << 0 << 0 << -1;
    // 32767 is 273 whole notches, and that many times 8 % of the largest int does not fit 32 bits;
    // the third, 2147483647 / 3 = 715827882, has to come out all the same.
    QTest::newRow("largest space, fastest turn: a third") << 32767 << 0 << 2147483647 << 715827882;
    QTest::newRow("largest space, from the bottom up") << -32768 << 2147483646 << 2147483647 << 1431655764;
}

void TstTouchMapping::wheelSwipe()
{
    QFETCH(int, delta);
    QFETCH(int, y0);
    QFETCH(int, height);
    QFETCH(int, toY);
    // 321 is an arbitrary column: the swipe is vertical, and x has to come back unchanged.
    const std::optional<WheelSwipe> swipe = planWheelSwipe(delta, 321, y0, height);
    // -1 can mark a row without a swipe because real targets are clamped to 0 or more.
    if (toY < 0) {
        QVERIFY(!swipe);
        return;
    }
    QVERIFY(swipe);
    QCOMPARE(*swipe, (WheelSwipe{321, y0, toY, std::int16_t(delta)}));
}

void TstTouchMapping::peerPacking_data()
{
    QTest::addColumn<double>("relX");
    QTest::addColumn<double>("relY");
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<win::Point>("replayed");  // in 750 x 1334

    QTest::newRow("origin") << 0.0 << 0.0 << quint32(0) << win::Point{0, 0};
    QTest::newRow("far corner") << 1.0 << 1.0 << quint32(10000u << 16 | 10000u) << win::Point{749, 1333};
    QTest::newRow("centre") << 0.5 << 0.5 << quint32(5000u << 16 | 5000u) << win::Point{375, 667};
    // Packing truncates and replaying rounds, so the trip ends where it began: 1331 / 1334 packs
    // to 9977, and 0.9977 * 1334 = 1330.93 becomes 1331.
    QTest::newRow("truncated, then rounded back")
        << 747.0 / 750 << 1331.0 / 1334 << quint32(9977u << 16 | 9960u) << win::Point{747, 1331};
    QTest::newRow("beyond the edges is clamped") << 1.7 << -0.2 << quint32(10000u) << win::Point{749, 0};
}

void TstTouchMapping::peerPacking()
{
    QFETCH(double, relX);
    QFETCH(double, relY);
    QFETCH(quint32, packed);
    QFETCH(win::Point, replayed);
    QCOMPARE(packPeerTouch(relX, relY), packed);
    const win::Point p = peerTouchPoint(packed, 750, 1334);
    QCOMPARE(p.x, replayed.x);
    QCOMPARE(p.y, replayed.y);
}

void TstTouchMapping::kinds()
{
    // A packed value from a foreign copy-data block can hold any 16-bit halves: still on the screen.
    const win::Point wild = peerTouchPoint(0xFFFFFFFFu, 750, 1334);
    QCOMPARE(wild.x, 749);
    QCOMPARE(wild.y, 1333);
    // 5000 is half of a width of 1, which must not round up to 1: the only column is 0.
    QCOMPARE(peerTouchPoint(5000u, 1, 0).x, 0);
    // Copy-data integers: a negative or oversized one stays in its own half.
    QCOMPARE(packCopyDataTouch(2500, 7500), 7500u << 16 | 2500u);
    QCOMPARE(packCopyDataTouch(-1, 70000), 10000u << 16);
    // Clamping comes before narrowing to 16 bits: 65539 cut to 16 bits would be 3, but it packs as
    // 10000.
    QCOMPARE(packCopyDataTouch(65536 + 3, -5), 10000u);

    QCOMPARE(touchType("touch/down"), "down");
    QCOMPARE(touchType("touch/move"), "move");
    QCOMPARE(touchType("touch/up"), "up");
    QCOMPARE(peerTouchKind("down"), 0);
    QCOMPARE(peerTouchKind("move"), 1);
    QCOMPARE(peerTouchKind("up"), 2);
    QCOMPARE(peerTouchAction(0), "touch/down");
    QCOMPARE(peerTouchAction(2), "touch/up");
    QCOMPARE(peerTouchAction(1), "touch/move");
    // A kind outside 0 to 2 is taken as a move, so it neither presses nor lifts the finger.
    QCOMPARE(peerTouchAction(7), "touch/move");
    // The divisor is the size and not the size less one, so 375 of 750 is exactly 0.5 and a size
    // of 1 does not divide by zero. The result may exceed 1; packPeerTouch does the clamping.
    QCOMPARE(relativeTouch(375, 750), 0.5);
    QCOMPARE(relativeTouch(3, 1), 3.0);
}

// No test here opens a window or needs an event loop, so no application object is created.
QTEST_APPLESS_MAIN(TstTouchMapping)
#include "tst_touch_mapping.moc"
