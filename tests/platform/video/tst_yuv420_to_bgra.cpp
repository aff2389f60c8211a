// The one-pass 4:2:0 to BGRA shrink against libswscale's bilinear scaler on the same picture: every
// matrix and range the converter honours, odd sizes, and shrinks on both sides of the 2:1 fold.
#include "platform/video/frameconverter.h"
#include "tests/support/video/yuvframe.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace kv::video;
using kvtest::FramePtr;

namespace {

// A ramp from the darkest to the brightest code, under slow waves of every hue.
FramePtr gradientFrame(QSize size, AVColorSpace colorspace, AVColorRange range)
{
    FramePtr frame(av_frame_alloc());
    // Format, width and height have to be in place before av_frame_get_buffer, which sizes the
    // planes from them.
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size.width();
    frame->height = size.height();
    frame->colorspace = colorspace;
    frame->color_range = range;
    // Alignment 0 lets libavutil choose, so linesize can exceed the width. The loops below
    // therefore step by linesize and leave any row padding alone.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return nullptr;
    const bool full = range == AVCOL_RANGE_JPEG;
    const int low = full ? 0 : 16, high = full ? 255 : 235;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // t runs from 0 at the top left to just under 1 at the bottom right, so the sum stays
            // within low..high. At 17x9 in limited range the last pixel has t = 24 / 26, which
            // gives 16 + 202 = 218.
            const double t = double(x + y) / (size.width() + size.height());
            frame->data[0][y * frame->linesize[0] + x] = std::uint8_t(low + std::lround(t * (high - low)));
        }
    }
    // Chroma planes round up, so an odd edge still has a sample: 17x9 luma has 9x5 chroma.
    const QSize chroma((size.width() + 1) / 2, (size.height() + 1) / 2);
    for (int y = 0; y < chroma.height(); ++y) {
        for (int x = 0; x < chroma.width(); ++x) {
            // The swing of 100 keeps both planes within 28..228, legal in limited and full range
            // alike. One wave of u takes about 314 chroma samples, slow enough that filters of
            // different widths give nearly the same colour.
            const double u = std::sin(x / 50.0), v = std::cos(y / 70.0);
            frame->data[1][y * frame->linesize[1] + x] = std::uint8_t(128 + std::lround(100 * u));
            frame->data[2][y * frame->linesize[2] + x] = std::uint8_t(128 + std::lround(100 * v));
        }
    }
    return frame;
}

// libswscale numbers its matrices separately from AVColorSpace. The default branch stands for
// BT.601 and serves both the BT470BG rows and the unspecified one.
int swsColorspaceOf(AVColorSpace colorspace)
{
    switch (colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
        return SWS_CS_BT2020;
    default:
        return SWS_CS_DEFAULT;
    }
}

// Returns a null image when no scaler can be made, which matchesSwscale checks for before it
// compares anything.
QImage swscaleReference(const AVFrame& frame, QSize outSize)
{
    // Format_ARGB32 is a 32-bit 0xAARRGGBB value, which lies in memory as B, G, R, A on a
    // little-endian machine. The scaler can thus write BGRA straight into the image.
    QImage picture(outSize, QImage::Format_ARGB32);
    SwsContext* sws = sws_getContext(frame.width, frame.height, AV_PIX_FMT_YUV420P, outSize.width(), outSize.height(),
                                     AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                     nullptr, nullptr);
    if (!sws)
        return {};
    const int* coefficients = sws_getCoefficients(swsColorspaceOf(frame.colorspace));
    // sws_getContext was given sizes and formats but no matrix or range, so both are set here from
    // the frame. The output is full range; 0, 1 << 16 and 1 << 16 are neutral brightness, contrast
    // and saturation in 16.16 fixed point.
    sws_setColorspaceDetails(sws, coefficients, frame.color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    std::uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(sws);
    return picture;
}

}  // namespace

// Each data row makes one synthetic frame, scales it with libswscale and with FrameConverter, and
// compares the two results pixel by pixel.
class tst_Yuv420ToBgra : public QObject {
    Q_OBJECT
private slots:
    void matchesSwscale_data();
    void matchesSwscale();
};

void tst_Yuv420ToBgra::matchesSwscale_data()
{
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("outSize");
    // The two enums travel as int, which QTest stores without a metatype declaration;
    // matchesSwscale casts them back.
    QTest::addColumn<int>("colorspace");
    QTest::addColumn<int>("range");

    const int bt601 = AVCOL_SPC_BT470BG, bt709 = AVCOL_SPC_BT709, bt2020 = AVCOL_SPC_BT2020_NCL;
    const int unspecified = AVCOL_SPC_UNSPECIFIED;
    const int limited = AVCOL_RANGE_MPEG, full = AVCOL_RANGE_JPEG;
    // Folded on both axes: the default window of a 1080p or 750p stream.
    QTest::newRow("1080x1920 to 333x594, 601 limited") << QSize(1080, 1920) << QSize(333, 594) << bt601 << limited;
    QTest::newRow("1080x1920 to 333x594, 709 full") << QSize(1080, 1920) << QSize(333, 594) << bt709 << full;
    // Just past the fold on both axes: 750 / 333 and 1334 / 594 are both about 2.25.
    QTest::newRow("750x1334 to 333x594, 2020 limited") << QSize(750, 1334) << QSize(333, 594) << bt2020 << limited;
    QTest::newRow("750x1334 to 333x594, unspecified full")
        << QSize(750, 1334) << QSize(333, 594) << unspecified << full;
    // Turned: the unturned picture is landscape.
    QTest::newRow("1080x1920 to 594x333, 709 limited") << QSize(1080, 1920) << QSize(594, 333) << bt709 << limited;
    // Not folded, folded on one axis only, barely smaller, odd everywhere.
    QTest::newRow("1080x1920 to 720x1280, 601 full") << QSize(1080, 1920) << QSize(720, 1280) << bt601 << full;
    // Crosses 2:1 vertically alone: 1080 / 1000 is 1.08, while 1920 / 700 is about 2.74. The row
    // above has 1.5 on both axes.
    QTest::newRow("1080x1920 to 1000x700, 2020 full") << QSize(1080, 1920) << QSize(1000, 700) << bt2020 << full;
    QTest::newRow("1080x1920 to 1079x1920, 709 limited") << QSize(1080, 1920) << QSize(1079, 1920) << bt709 << limited;
    QTest::newRow("641x363 to 201x113, 601 limited") << QSize(641, 363) << QSize(201, 113) << bt601 << limited;
    QTest::newRow("17x9 to 5x3, 709 full") << QSize(17, 9) << QSize(5, 3) << bt709 << full;
}

void tst_Yuv420ToBgra::matchesSwscale()
{
    QFETCH(QSize, frameSize);
    QFETCH(QSize, outSize);
    QFETCH(int, colorspace);
    QFETCH(int, range);

    const FramePtr frame = gradientFrame(frameSize, AVColorSpace(colorspace), AVColorRange(range));
    QVERIFY(frame);
    const QImage reference = swscaleReference(*frame, outSize);
    QVERIFY(!reference.isNull());

    // Padding around each row catches writes past the picture.
    constexpr std::uint32_t kGuard = 0x5a5a5a5a;
    const int guard = 3;
    // Three guard pixels on either side of a row and one guard row above and below. For a 5x3
    // picture the stride is 11, the buffer holds 11 * 5 = 55 pixels and the picture starts at
    // index 11 + 3 = 14.
    const int stride = outSize.width() + 2 * guard;
    std::vector<std::uint32_t> out(std::size_t(stride) * (outSize.height() + 2), kGuard);
    std::uint32_t* picture = out.data() + stride + guard;
    FrameConverter converter;
    // The converter takes its stride in bytes, while the arithmetic in this test counts pixels,
    // hence the factor of four.
    QVERIFY(converter.convert(*frame, Rotation::None, reinterpret_cast<std::uint8_t*>(picture),
                              stride * int(sizeof(std::uint32_t)), outSize));

    int worst = 0;
    double total = 0;
    // Starting at -1 and -guard walks the border as well as the picture. The lowest index, -stride
    // - guard from picture, is the first element of out, so the negative offsets stay inside the
    // buffer.
    for (int y = -1; y <= outSize.height(); ++y) {
        for (int x = -guard; x < outSize.width() + guard; ++x) {
            const std::uint32_t pixel = picture[y * stride + x];
            if (y < 0 || y == outSize.height() || x < 0 || x >= outSize.width()) {
                QCOMPARE(pixel, kGuard);
                continue;
            }
            const QRgb expected = reference.pixel(x, y);
            // Alpha must be exact, with no tolerance. A picture pixel the converter skipped still
            // holds kGuard, whose alpha is 0x5a = 90, and fails here.
            QCOMPARE(qAlpha(pixel), 255);
            // Blue, green and red in turn; both values have the 0xAARRGGBB layout, so the same
            // shift picks the same channel.
            for (const int shift : {0, 8, 16}) {
                const int delta = std::abs(int((pixel >> shift) & 0xff) - int((expected >> shift) & 0xff));
                worst = std::max(worst, delta);
                total += delta;
            }
        }
    }
    // Three channels per pixel, so a 5x3 picture averages over 45 differences.
    const double mean = total / (3.0 * outSize.width() * outSize.height());
    // Filters of different widths over the same smooth picture: close everywhere, nearly equal on
    // average (libswscale's own fast bilinear is up to 13 and 1.2 from this reference).
    QVERIFY2(worst <= 12 && mean <= 2.0, qPrintable(QStringLiteral("worst %1, mean %2").arg(worst).arg(mean)));
}

QTEST_APPLESS_MAIN(tst_Yuv420ToBgra)
#include "tst_yuv420_to_bgra.moc"
