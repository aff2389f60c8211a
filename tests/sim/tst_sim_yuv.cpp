// kv-sim's colour conversion of the painted screen gives what libswscale's default conversion gives,
// so the stream's colours are those viewers have always been shown.
#include "media/bgra_to_i420.h"

#include <QImage>
#include <QPainter>
#include <QTest>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <vector>

namespace {

// Buffers for one 4:2:0 picture with no padding between rows. Width and height must be even: 198 x
// 354 gives 70092 luma bytes and 99 x 177 = 17523 bytes for each chroma plane.
struct Planes {
    explicit Planes(QSize size)
        : y(std::size_t(size.width() * size.height()))
        , u(y.size() / 4)
        , v(y.size() / 4)
        , strides{size.width(), size.width() / 2, size.width() / 2}
    {
    }
    // The order of declaration matters: u and v take their size from y, and data points into all
    // three. A copied object would still point at the buffers of the original.
    std::vector<std::uint8_t> y, u, v;
    int strides[3];
    std::uint8_t* data[3] = {y.data(), u.data(), v.data()};
};

// The largest gap at any one byte, so a single wrong pixel shows. b must be at least as long as a.
int largestDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    return largest;
}

}  // namespace

class tst_SimYuv : public QObject {
    Q_OBJECT
private slots:
    void matchesSwscale_data();
    void matchesSwscale();
};

void tst_SimYuv::matchesSwscale_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("gradient");
    QTest::newRow("black") << QColor(Qt::black) << false;
    QTest::newRow("white") << QColor(Qt::white) << false;
    QTest::newRow("the screen's background") << QColor(24, 40, 72) << false;
    QTest::newRow("pure red") << QColor(255, 0, 0) << false;
    QTest::newRow("pure blue") << QColor(0, 0, 255) << false;
    QTest::newRow("gradient over odd rows and columns") << QColor(200, 120, 30) << true;
}

void tst_SimYuv::matchesSwscale()
{
    QFETCH(QColor, colour);
    QFETCH(bool, gradient);
    const QSize size(198, 354);  // a row length that is no multiple of any vector width
    // RGB32 keeps each pixel as a 32-bit word, which on a little-endian machine lies in memory as
    // B, G, R, A, the layout both converters are given.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    if (gradient) {
        QPainter painter(&picture);
        // The shade runs diagonally, so neighbours differ along rows and columns. That makes the
        // result depend on how each 2 x 2 block is merged into one chroma sample, which a flat
        // colour cannot show.
        QLinearGradient shade(0, 0, size.width(), size.height());
        shade.setColorAt(0, colour);
        shade.setColorAt(1, QColor(10, 250, 180));
        painter.fillRect(picture.rect(), shade);
    }

    Planes ours(size), reference(size);
    kvsim::bgraToI420(picture.constBits(), int(picture.bytesPerLine()), size.width(), size.height(), ours.data,
                      ours.strides);
    // Source and target have the same size, so only the pixel format changes.
    SwsContext* sws = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    QVERIFY(sws);
    const std::uint8_t* src[1] = {picture.constBits()};
    const int srcStride[1] = {int(picture.bytesPerLine())};
    sws_scale(sws, src, srcStride, 0, size.height(), reference.data, reference.strides);
    sws_freeContext(sws);

    // A difference of one step is allowed for rounding, in each plane separately.
    QCOMPARE_LE(largestDifference(ours.y, reference.y), 1);
    QCOMPARE_LE(largestDifference(ours.u, reference.u), 1);
    QCOMPARE_LE(largestDifference(ours.v, reference.v), 1);
}

QTEST_GUILESS_MAIN(tst_SimYuv)
#include "tst_sim_yuv.moc"
