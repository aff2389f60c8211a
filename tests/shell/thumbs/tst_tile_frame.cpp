// A decoded frame scaled once to its tile: where it goes and what of it shows for each fill mode and
// screen scale, and that its pixels are the frame's own, scaled, with nothing of it cut by mistake.
#include "devices/mjpeg_thumb_item.h"
#include "devices/tile_frame.h"

#include <QPainter>
#include <QTest>

namespace {

// Left half red, right half blue: which half shows tells where a crop cut.
QImage halves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    return image;
}

}  // namespace

class TestTileFrame : public QObject {
    Q_OBJECT

private slots:
    void scaledOnce_data()
    {
        QTest::addColumn<QSize>("frameSize");
        QTest::addColumn<int>("fillMode");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QSize>("imageSize");  // device pixels

        const QSize tall(100, 200);
        QTest::newRow("stretch") << tall << int(MjpegThumbItem::Stretch) << 1.0 << QPointF(0, 0) << QSize(150, 150);
        QTest::newRow("fit, bars left and right")
            << tall << int(MjpegThumbItem::PreserveAspectFit) << 1.0 << QPointF(37.5, 0) << QSize(75, 150);
        QTest::newRow("crop, top and bottom cut")
            << tall << int(MjpegThumbItem::PreserveAspectCrop) << 1.0 << QPointF(0, 0) << QSize(150, 150);
        QTest::newRow("crop at twice the pixels")
            << tall << int(MjpegThumbItem::PreserveAspectCrop) << 2.0 << QPointF(0, 0) << QSize(300, 300);
        QTest::newRow("fit at twice the pixels")
            << tall << int(MjpegThumbItem::PreserveAspectFit) << 2.0 << QPointF(37.5, 0) << QSize(150, 300);
        QTest::newRow("crop, wide frame: sides cut")
            << QSize(300, 100) << int(MjpegThumbItem::PreserveAspectCrop) << 1.0 << QPointF(0, 0) << QSize(150, 150);
        QTest::newRow("same size: drawn as it is")
            << QSize(150, 150) << int(MjpegThumbItem::PreserveAspectCrop) << 1.0 << QPointF(0, 0) << QSize(150, 150);
    }

    void scaledOnce()
    {
        QFETCH(QSize, frameSize);
        QFETCH(int, fillMode);
        QFETCH(qreal, ratio);
        QFETCH(QPointF, at);
        QFETCH(QSize, imageSize);
        const QSizeF item(150, 150);
        const TileFrame tile = scaleToTile(halves(frameSize), item, fillMode, ratio);
        QCOMPARE(tile.at, at);
        QCOMPARE(tile.image.size(), imageSize);
        QCOMPARE(tile.image.devicePixelRatio(), ratio);
        QVERIFY(tile.madeFor(item, fillMode, ratio));
        QVERIFY(!tile.madeFor(item + QSizeF(1, 0), fillMode, ratio));
        // A crop keeps the middle: both halves show, meeting in the middle of the tile.
        const int w = tile.image.width();
        const int y = tile.image.height() / 2;
        QCOMPARE(tile.image.pixelColor(2, y), QColor(Qt::red));
        QCOMPARE(tile.image.pixelColor(w - 3, y), QColor(Qt::blue));
        QCOMPARE(tile.image.pixelColor(w / 2 - 3, y), QColor(Qt::red));
        QCOMPARE(tile.image.pixelColor(w / 2 + 2, y), QColor(Qt::blue));
    }

    void nothingToScale()
    {
        QVERIFY(scaleToTile(QImage(), QSizeF(150, 150), MjpegThumbItem::Stretch, 1).image.isNull());
        QVERIFY(scaleToTile(halves(QSize(10, 10)), QSizeF(0, 150), MjpegThumbItem::Stretch, 1).image.isNull());
    }
};

QTEST_GUILESS_MAIN(TestTileFrame)
#include "tst_tile_frame.moc"
