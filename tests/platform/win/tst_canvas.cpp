// Canvas output read back from pixels.
#include "platform/win/win.h"

#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QTest>

using namespace kv::win;

namespace {

// Alpha tells drawn from undrawn: the tests count on a new Bitmap being fully transparent, so 0
// means nothing was painted there.
int alphaAt(const Bitmap& b, int x, int y)
{
    return qAlpha(b.pixel(x, y));
}

// The first column, from the right, holding any drawn pixel; -1 when none.
int rightmostInk(const Bitmap& b)
{
    for (int x = b.width() - 1; x >= 0; --x)
        for (int y = 0; y < b.height(); ++y)
            if (alphaAt(b, x, y) > 0)
                return x;
    return -1;
}

}  // namespace

class tst_Canvas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        int argc = 0;
        // QTEST_MAIN has already made the application object by the time this runs, once, ahead of
        // the tests.
        startup(argc, nullptr);
    }
    void roundedRectCorners();
    void strokedLineColourAndCaps_data();
    void strokedLineColourAndCaps();
    void ellipseAndArcPath();
    void alphaBlendsOverOpaque();
    void clipExcludesRectangle();
    void ellipsizedTextFitsItsBox();
    void uiFontFallsBackToCjk();
    void bitmapAndBgraBlits();
};

void tst_Canvas::roundedRectCorners()
{
    Bitmap b(100, 60);
    Canvas c(b);
    // The corner arc has its centre at (14, 14). The middle of pixel (2, 2) is about 16.3 away and
    // so outside, while pixel (4, 4) spans roughly 12.7 to 14.1 and is cut by the edge.
    c.fillRoundRect(RectF{0, 0, 100, 60}, 14, 0xFFE8A33D);
    QCOMPARE(alphaAt(b, 0, 0), 0);
    QCOMPARE(alphaAt(b, 99, 0), 0);
    QCOMPARE(alphaAt(b, 0, 59), 0);
    QCOMPARE(alphaAt(b, 99, 59), 0);
    QCOMPARE(alphaAt(b, 2, 2), 0);  // outside the 14-pixel arc
    // qRgb sets alpha to 255, so these comparisons also require full opacity.
    QCOMPARE(b.pixel(50, 30), qRgb(0xE8, 0xA3, 0x3D));
    QCOMPARE(b.pixel(0, 30), qRgb(0xE8, 0xA3, 0x3D));
    QCOMPARE(b.pixel(50, 0), qRgb(0xE8, 0xA3, 0x3D));
    const int edge = alphaAt(b, 4, 4);  // on the arc: anti-aliased
    QVERIFY2(edge > 0 && edge < 255, qPrintable(QString::number(edge)));

    Bitmap s(60, 60);
    Canvas cs(s);
    // The half-pixel inset centres the 1-wide pen on y = 0.5, so it covers row 0 exactly. On whole
    // coordinates the stroke would be spread over two rows at half strength.
    cs.strokeRoundRect(RectF{0.5f, 0.5f, 59, 59}, 14, Pen{0xFFFFFFFF, 1});
    QVERIFY(alphaAt(s, 30, 0) > 200);
    QCOMPARE(alphaAt(s, 30, 30), 0);
    QCOMPARE(alphaAt(s, 0, 0), 0);
}

void tst_Canvas::strokedLineColourAndCaps_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<bool>("inkBeyondEnd");
    QTest::newRow("flat") << int(LineCap::Flat) << false;
    QTest::newRow("round") << int(LineCap::Round) << true;
}

void tst_Canvas::strokedLineColourAndCaps()
{
    QFETCH(int, cap);
    QFETCH(bool, inkBeyondEnd);
    Bitmap b(100, 100);
    Canvas c(b);
    // Width 4 around y = 50 covers rows 48 to 51, so 49 and 50 are solid and 45 is clear. A round
    // cap adds a radius of 2 beyond x = 10: the middle of pixel (8, 49) is about 1.6 from the end
    // point and gets ink, which a flat cap leaves clear.
    c.drawLine(PointF{10, 50}, PointF{90, 50}, Pen{0xFF48C78E, 4.0f, LineCap(cap), LineJoin::Round});
    QCOMPARE(b.pixel(50, 49), qRgb(0x48, 0xC7, 0x8E));
    QCOMPARE(b.pixel(50, 50), qRgb(0x48, 0xC7, 0x8E));
    QCOMPARE(alphaAt(b, 50, 45), 0);
    QCOMPARE(alphaAt(b, 8, 49) > 0, inkBeyondEnd);
}

void tst_Canvas::ellipseAndArcPath()
{
    Bitmap b(100, 100);
    Canvas c(b);
    // A circle of radius 20 around (20, 20); pixel (1, 1) lies about 26 from the centre, in the
    // corner of the box.
    c.fillEllipse(RectF{0, 0, 40, 40}, 0xFFFF0000);
    QCOMPARE(b.pixel(20, 20), qRgb(255, 0, 0));
    QCOMPARE(alphaAt(b, 1, 1), 0);

    // Clockwise from the x axis as on screen: 0..180 degrees is the lower half.
    Path half;
    // The box gives a centre of (70, 20) and a radius of 20. Closing the figure draws the diameter
    // at y = 20, so (70, 30) is inside and (70, 10) is not. An arc swept the other way would swap
    // the two results.
    half.addArc(50, 0, 40, 40, 0, 180);
    half.closeFigure();
    c.fillPath(half, 0xFF0000FF);
    QCOMPARE(b.pixel(70, 30), qRgb(0, 0, 255));
    QCOMPARE(alphaAt(b, 70, 10), 0);

    // Joined segments of one figure: a filled triangle.
    Path tri;
    tri.addLine(10, 90, 40, 90);
    // Starts where the first line ended; closeFigure then supplies the third side, from (25, 60)
    // back to (10, 90). At y = 62 that side is near x = 24, which leaves (12, 62) outside.
    tri.addLine(40, 90, 25, 60);
    tri.closeFigure();
    c.fillPath(tri, 0xFF00FF00);
    QCOMPARE(b.pixel(25, 85), qRgb(0, 255, 0));
    QCOMPARE(alphaAt(b, 12, 62), 0);
}

void tst_Canvas::alphaBlendsOverOpaque()
{
    Bitmap b(10, 10);
    Canvas c(b);
    c.clear(0xFFFFFFFF);
    c.fillRect(Rect{0, 0, 10, 10}, 0x80000000);  // black at alpha 128
    const QRgb p = b.pixel(5, 5);
    QCOMPARE(qAlpha(p), 255);
    // White under black at 128 / 255 leaves 255 - 128 = 127; the margin of 1 allows for rounding
    // in the blend.
    QVERIFY(qAbs(qRed(p) - 127) <= 1);
}

void tst_Canvas::clipExcludesRectangle()
{
    Bitmap b(60, 60);
    Canvas c(b);
    c.clear(0xFF000000);
    c.excludeClipRect(Rect{10, 10, 30, 30});
    // clear obeys the clip as well, so the excluded rectangle keeps its black.
    c.clear(0xFFFFFFFF);
    QCOMPARE(b.pixel(20, 20), qRgb(0, 0, 0));
    QCOMPARE(b.pixel(40, 40), qRgb(255, 255, 255));
    c.resetClip();
    c.setClipRect(Rect{0, 0, 5, 5});
    // Asks for the whole bitmap, but the new clip lets through just the top-left corner; (40, 40)
    // keeps the white of the second clear.
    c.fillRect(Rect{0, 0, 60, 60}, 0xFFFF0000);
    QCOMPARE(b.pixel(2, 2), qRgb(255, 0, 0));
    QCOMPARE(b.pixel(40, 40), qRgb(255, 255, 255));
}

void tst_Canvas::ellipsizedTextFitsItsBox()
{
    const Font font{"Microsoft YaHei UI", 14, 700};
    const std::string title = "iPhone(dev-0123456789) · 正在连接…";
    const float box = 120;
    QVERIFY(Canvas::measureText(title, font) > box);
    const std::string fitted = Canvas::fitText(title, font, box);
    // The title itself ends in U+2026, so the check for a final ellipsis means something only
    // together with this one, which rules out the unshortened title.
    QVERIFY(Canvas::measureText(fitted, font) <= box);
    QVERIFY(QString::fromStdString(fitted).endsWith(QChar(0x2026)));
    // Text that already fits comes back unchanged, with no ellipsis added.
    QCOMPARE(Canvas::fitText("短", font, box), std::string("短"));

    Bitmap b(200, 36);
    Canvas c(b);
    c.drawText(title, RectF{10, 0, box, 36}, font, 0xFFFFFFFF, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    const int right = rightmostInk(b);
    // The box spans x = 10 to 130, so ink must stop before 130. The lower bound of 60 catches text
    // cut down to a stub or not drawn at all.
    QVERIFY2(right > 60 && right < 10 + int(box), qPrintable(QString::number(right)));
    // Vertically centred: no ink in the top and bottom rows.
    for (int x = 0; x < b.width(); ++x) {
        QCOMPARE(alphaAt(b, x, 0), 0);
        QCOMPARE(alphaAt(b, x, 35), 0);
    }

    Bitmap centred(200, 36);
    Canvas cc(centred);
    cc.drawText("主控", RectF{0, 0, 200, 36}, Font{"Microsoft YaHei UI", 12, 400}, 0xFFF2C660,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const int inkRight = rightmostInk(centred);
    // Centred text straddles x = 100 and, being short, ends soon after it. Left-aligned it would
    // end well before 100, right-aligned close to 200.
    QVERIFY(inkRight > 100 && inkRight < 120);
}

void tst_Canvas::uiFontFallsBackToCjk()
{
    // QFontInfo reports the font that was actually matched, not the family asked for, so the
    // result depends on the fonts installed on the machine.
    const QFontInfo info(QFont(QStringLiteral("Microsoft YaHei UI")));
    QVERIFY2(info.family().contains(QStringLiteral("WenQuanYi"), Qt::CaseInsensitive)
                 || info.family().contains(QStringLiteral("CJK"), Qt::CaseInsensitive),
             qPrintable(info.family()));
}

void tst_Canvas::bitmapAndBgraBlits()
{
    Bitmap buffer(20, 20);
    {
        // The inner scope ends this canvas before buffer is used as the source of a blit.
        Canvas c(buffer);
        c.clear(0xFF151A24);
    }
    QImage window(40, 40, QImage::Format_ARGB32_Premultiplied);
    window.fill(Qt::white);
    Canvas target(window);
    target.drawBitmap(buffer, 10, 10);
    QCOMPARE(window.pixel(15, 15), qRgb(0x15, 0x1A, 0x24));
    QCOMPARE(window.pixel(5, 5), qRgb(255, 255, 255));

    const std::uint8_t bgra[2 * 2 * 4] = {0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFF,
                                          0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0xFF};
    // Rows are 8 bytes, two pixels of four. All four source pixels are equal, so scaling them up
    // cannot change the colour, while reading the bytes as RGBA would swap red and blue and fail
    // the check.
    target.drawBgra(bgra, 2, 2, 8, Rect{30, 30, 40, 40});
    QCOMPARE(window.pixel(35, 35), qRgb(0x30, 0x20, 0x10));
}

QTEST_MAIN(tst_Canvas)
#include "tst_canvas.moc"
