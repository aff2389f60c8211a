// The 2:1 pre-shrink against the rounded 2 x 2 mean worked out sample by sample, for plane sizes
// that take the vector loop, the scalar tail and the odd last column and row.
#include "platform/video/halve.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

class tst_Halve : public QObject {
    Q_OBJECT

private slots:
    void meanOfEachBlock_data();
    void meanOfEachBlock();
};

void tst_Halve::meanOfEachBlock_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("vector loop only") << 64 << 4;
    QTest::newRow("vector loop and tail") << 1080 << 6;
    QTest::newRow("odd width and height") << 35 << 7;
    QTest::newRow("one sample") << 1 << 1;
    QTest::newRow("one odd row") << 33 << 1;
}

void tst_Halve::meanOfEachBlock()
{
    QFETCH(int, width);
    QFETCH(int, height);
    const int stride = width + 13;  // rows do not follow each other
    std::vector<std::uint8_t> src(std::size_t(stride) * std::size_t(height));
    QRandomGenerator random(width * 131 + height);
    for (std::uint8_t& sample : src)
        sample = std::uint8_t(random.bounded(256));
    const int outWidth = (width + 1) / 2, outHeight = (height + 1) / 2, outStride = outWidth + 5;
    std::vector<std::uint8_t> out(std::size_t(outStride) * std::size_t(outHeight), 0xAA);

    kv::video::halvePlane(src.data(), stride, width, height, out.data(), outStride);

    const auto at = [&](int x, int y) {
        return int(src[std::size_t(std::min(y, height - 1) * stride + std::min(x, width - 1))]);
    };
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            const int mean =
                (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4;
            QCOMPARE(int(out[std::size_t(y * outStride + x)]), mean);
        }
    // Nothing is written past a row's samples.
    for (int y = 0; y < outHeight; ++y)
        for (int x = outWidth; x < outStride; ++x)
            QCOMPARE(int(out[std::size_t(y * outStride + x)]), 0xAA);
}

QTEST_APPLESS_MAIN(tst_Halve)
#include "tst_halve.moc"
