// The presenter: software frames of several formats reach the surface converted, scaled and turned;
// injected device failures take effect and clear as a real device's would.
#include "platform/video/video.h"
#include "tests/support/video/recordingsurface.h"
#include "tests/support/video/yuvframe.h"

#include <QtTest>

#include <vector>

using namespace kv::video;
using namespace kvtest;

namespace {

// Spells out a pixel's channels for failure messages, leaving out alpha.
QString describe(QRgb pixel)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

}  // namespace

// Most tests follow one path: open the presenter on a RecordingSurface, present a generated frame,
// then inspect the picture the surface received. Each test makes its own surface and presenter, so
// no fault or size carries over to the next.
class tst_Presenter : public QObject {
    Q_OBJECT
private slots:
    void convertsAndScales_data();
    void convertsAndScales();
    void turnsTheMarkedCorner_data();
    void turnsTheMarkedCorner();
    void resizeChangesThePicture();
    void picturesTakeTheSurfacesDisplaySize();
    void heldPicturesAreNeverOverwritten();
    void injectedFaults();
    void surfaceRefusal();
};

void tst_Presenter::convertsAndScales_data()
{
    // The pixel format travels as an int and is cast back to AVPixelFormat when the frame is made.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<QSize>("outSize");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("yuv420p red downscaled") << int(AV_PIX_FMT_YUV420P) << kRed.y << kRed.u << kRed.v << QSize(750, 1334)
                                            << QSize(336, 596) << QColor(255, 0, 0);
    // Equal frame and output sizes leave only the colour conversion to check.
    QTest::newRow("yuv420p green same size") << int(AV_PIX_FMT_YUV420P) << kGreen.y << kGreen.u << kGreen.v
                                             << QSize(320, 568) << QSize(320, 568) << QColor(0, 255, 0);
    QTest::newRow("nv12 blue upscaled") << int(AV_PIX_FMT_NV12) << kBlue.y << kBlue.u << kBlue.v << QSize(160, 284)
                                        << QSize(338, 600) << QColor(0, 0, 255);
    QTest::newRow("nv12 black") << int(AV_PIX_FMT_NV12) << kBlack.y << kBlack.u << kBlack.v << QSize(64, 64)
                                << QSize(64, 64) << QColor(0, 0, 0);
    // Full range: luma 128 is mid grey, not the limited-range 130.
    QTest::newRow("yuvj420p grey") << int(AV_PIX_FMT_YUVJ420P) << 128 << 128 << 128 << QSize(64, 64) << QSize(32, 32)
                                   << QColor(128, 128, 128);
    // Odd output widths are scaled in YUV and converted afterwards: colours and range must survive.
    QTest::newRow("yuv420p red to an odd width") << int(AV_PIX_FMT_YUV420P) << kRed.y << kRed.u << kRed.v
                                                 << QSize(1080, 1920) << QSize(333, 594) << QColor(255, 0, 0);
    // Both output sides are odd here, 339 x 601, while the other odd-width rows keep an even
    // height.
    QTest::newRow("nv12 blue upscaled to an odd width") << int(AV_PIX_FMT_NV12) << kBlue.y << kBlue.u << kBlue.v
                                                        << QSize(160, 284) << QSize(339, 601) << QColor(0, 0, 255);
    QTest::newRow("yuvj420p grey to an odd width")
        << int(AV_PIX_FMT_YUVJ420P) << 128 << 128 << 128 << QSize(64, 64) << QSize(33, 32) << QColor(128, 128, 128);
}

void tst_Presenter::convertsAndScales()
{
    QFETCH(int, format);
    QFETCH(int, y);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QSize, frameSize);
    QFETCH(QSize, outSize);
    QFETCH(QColor, expected);

    RecordingSurface surface;
    VideoPresenter presenter;
    std::string error;
    QVERIFY(presenter.open(&surface, outSize, error));
    // The expected colour rides along in the Yuv value, but the checks below compare against the
    // column itself.
    FramePtr frame = makeFrame(AVPixelFormat(format), frameSize.width(), frameSize.height(), Yuv{y, u, v, expected});
    QVERIFY(frame);
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);
    const QImage picture = surface.last();
    QCOMPARE(picture.size(), outSize);
    // First pixel, centre and last pixel: for a 333 x 594 output these are (0, 0), (166, 297) and
    // (332, 593). The last one catches a final column or row left unfilled, which matters most at
    // odd sizes.
    for (const QPoint at : {QPoint(0, 0), QPoint(outSize.width() / 2, outSize.height() / 2),
                            QPoint(outSize.width() - 1, outSize.height() - 1)}) {
        const QRgb pixel = picture.pixel(at);
        // Conversion and scaling both round, so a small tolerance of 6 is allowed instead of an
        // exact match.
        QVERIFY2(near(pixel, expected, 6), qPrintable(describe(pixel)));
        // Alpha is checked apart from the colour, as the picture must be fully opaque.
        QCOMPARE(qAlpha(pixel), 255);
    }
}

void tst_Presenter::turnsTheMarkedCorner_data()
{
    QTest::addColumn<bool>("turned");
    QTest::addColumn<QSize>("outSize");
    QTest::addColumn<QPoint>("markedCorner");

    // A portrait frame marked top-left; turned by 270 degrees clockwise the mark lands bottom-left.
    QTest::newRow("portrait") << false << QSize(180, 320) << QPoint(0, 0);
    // Turning 270 degrees clockwise equals 90 degrees counter-clockwise: the 360 x 640 frame
    // becomes 640 x 360 and is halved to 320 x 180. Its top-left corner ends at the bottom-left, x
    // = 0 and y = 180 - 1 = 179.
    QTest::newRow("landscape") << true << QSize(320, 180) << QPoint(0, 179);
}

void tst_Presenter::turnsTheMarkedCorner()
{
    QFETCH(bool, turned);
    QFETCH(QSize, outSize);
    QFETCH(QPoint, markedCorner);

    RecordingSurface surface;
    VideoPresenter presenter;
    std::string error;
    QVERIFY(presenter.open(&surface, outSize, error));
    // The last argument asks for the white corner mark; the rest of the frame is black. Both rows
    // use this same portrait frame, so only the rotation and output size differ.
    FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, 360, 640, kBlack, true);
    QCOMPARE(presenter.present(*frame, turned ? Rotation::Clockwise270 : Rotation::None), PresentResult::Shown);
    const QImage picture = surface.last();
    QCOMPARE(picture.size(), outSize);
    const int right = outSize.width() - 1, bottom = outSize.height() - 1;
    // All four corners are checked, with white expected in just one, so a turn the wrong way or a
    // mirrored picture fails as well as a missing mark.
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        const QRgb pixel = picture.pixel(corner);
        const QColor expected = corner == markedCorner ? QColor(255, 255, 255) : QColor(0, 0, 0);
        QVERIFY2(near(pixel, expected),
                 qPrintable(QStringLiteral("corner %1,%2: %3").arg(corner.x()).arg(corner.y()).arg(describe(pixel))));
    }
}

void tst_Presenter::resizeChangesThePicture()
{
    RecordingSurface surface;
    VideoPresenter presenter;
    std::string error;
    QVERIFY(presenter.open(&surface, QSize(336, 596), error));
    FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, 750, 1334, kRed);
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);
    // Sizes below the minimum are raised, not refused: 1 x 1 becomes 2 x 2. The presenter stays
    // open and takes the next resize as usual.
    presenter.resize(QSize(1, 1));
    QCOMPARE(presenter.size(), QSize(2, 2));
    presenter.resize(QSize(512, 910));
    // The same frame is presented again without reopening, so the new output size alone must
    // change the picture.
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);
    QCOMPARE(surface.last().size(), QSize(512, 910));
    QVERIFY(near(surface.last().pixel(256, 455), QColor(255, 0, 0)));
}

// A surface that shows pictures at its own size gets them scaled straight to it.
void tst_Presenter::picturesTakeTheSurfacesDisplaySize()
{
    // Overrides only the display size and still records pictures like its base. Its 333 columns
    // differ by one from the 332 passed to open, so the two sizes cannot be confused.
    struct DisplaySurface : RecordingSurface {
        QSize displaySize() const override { return QSize(333, 594); }
    } surface;
    VideoPresenter presenter;
    std::string error;
    QVERIFY(presenter.open(&surface, QSize(332, 594), error));
    FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, 1080, 1920, kGreen);
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);
    QCOMPARE(surface.last().size(), QSize(333, 594));
    // Column 332 exists only in a picture 333 wide, so this pixel also shows that the extra column
    // was filled.
    QVERIFY(near(surface.last().pixel(332, 593), QColor(0, 255, 0)));
}

void tst_Presenter::heldPicturesAreNeverOverwritten()
{
    // The surface may still paint any picture it holds while the next ones are drawn.
    RecordingSurface surface;
    // The surface keeps every picture, so each buffer stays in use while later frames are drawn.
    surface.keepAll(true);
    VideoPresenter presenter;
    std::string error;
    QVERIFY(presenter.open(&surface, QSize(64, 64), error));
    // Neighbouring colours differ, so a reused buffer would show a later frame's colour in an
    // earlier picture.
    const std::vector<Yuv> colours = {kRed, kGreen, kBlue, kBlack, kRed};
    for (const Yuv& colour : colours) {
        FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, 64, 64, colour);
        QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);
    }
    // The pictures are read only after all five frames were presented; checking inside the loop
    // would miss a later overwrite.
    const std::vector<QImage> shown = surface.all();
    QCOMPARE(shown.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        QVERIFY2(near(shown[i].pixel(32, 32), colours[i].rgb), qPrintable(QString::number(i)));
}

void tst_Presenter::injectedFaults()
{
    RecordingSurface surface;
    VideoPresenter presenter;
    std::string error;
    FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, 64, 64, kGreen);

    // This fault is set before open and used up by it: the open fails, and the second open below
    // succeeds without any call to clear the fault.
    presenter.injectFault(Fault::NoDevice);
    QVERIFY(!presenter.open(&surface, QSize(64, 64), error));
    QCOMPARE(error, std::string("no video device"));
    QVERIFY(!presenter.isOpen());
    // Presenting while closed gives Failed, not DeviceLost, so callers can tell a presenter that
    // never opened from one whose device went away.
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Failed);
    QVERIFY(presenter.open(&surface, QSize(64, 64), error));

    // A failed present is a single miss; the device stays usable.
    presenter.injectFault(Fault::PresentFailure);
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Failed);
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);

    // A lost device stays lost until it is opened again.
    presenter.injectFault(Fault::DeviceLost);
    // The loss is visible at once, before any present call runs into it.
    QVERIFY(presenter.deviceLost());
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::DeviceLost);
    // Asked twice because, unlike PresentFailure, this fault is not used up by one present.
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::DeviceLost);
    // Opening again on the same surface is enough to recover; no close is needed first.
    QVERIFY(presenter.open(&surface, QSize(64, 64), error));
    QVERIFY(!presenter.deviceLost());
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Shown);
    // Of the six present calls so far only two returned Shown, one after the single miss and one
    // after reopening; the failed ones must not have reached the surface.
    QCOMPARE(surface.count(), std::size_t(2));

    // A null surface is refused with its own message, even though the presenter was open just
    // before.
    QVERIFY(!presenter.open(nullptr, QSize(64, 64), error));
    QCOMPARE(error, std::string("no video surface"));
}

void tst_Presenter::surfaceRefusal()
{
    RecordingSurface surface;
    surface.setAccept(false);
    VideoPresenter presenter;
    std::string error;
    // Opening does not depend on the surface accepting pictures; the refusal shows up only when a
    // frame is presented.
    QVERIFY(presenter.open(&surface, QSize(64, 64), error));
    FramePtr frame = makeFrame(AV_PIX_FMT_YUV420P, 64, 64, kGreen);
    QCOMPARE(presenter.present(*frame, Rotation::None), PresentResult::Failed);
    // A hardware frame carries no pixels the presenter can read.
    FramePtr hardware(av_frame_alloc());
    // av_frame_alloc gives a frame without data buffers, so only the format and size are set,
    // enough for it to pass as a VA-API frame.
    hardware->format = AV_PIX_FMT_VAAPI;
    hardware->width = 64;
    hardware->height = 64;
    // The surface accepts again, so the failure below must come from the frame and not from the
    // earlier refusal.
    surface.setAccept(true);
    QCOMPARE(presenter.present(*hardware, Rotation::None), PresentResult::Failed);
}

// A guiless main creates no window system connection; QImage and QColor work without one, so the
// test runs on machines with no display.
QTEST_GUILESS_MAIN(tst_Presenter)
#include "tst_presenter.moc"
