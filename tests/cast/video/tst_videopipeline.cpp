// The decoder and presenter on real H.264 from libx264: pictures reach the surface in the right
// colour, size and turn; bad units are refused without harm and decoding recovers at the next IDR;
// device failures give the codes the decode thread acts on; a rebuild while decoding is safe.
#include "cast/video/videopipeline.h"
#include "tests/support/video/h264clip.h"
#include "tests/support/video/recordingsurface.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace kvcast;
using namespace kvtest;

namespace {

// Twice the default output size of openPipeline in each direction, so the pictures are scaled on
// their way to the surface.
constexpr int kStreamWidth = 360;
constexpr int kStreamHeight = 640;

// With newest false the unit is decoded but its picture is held back, as when more packets are
// already waiting.
DecodeResult decodeUnit(VideoPipeline& pipeline, const Unit& unit, bool newest = true)
{
    return pipeline.decode(unit.data(), unit.size(), newest);
}

QRgb centre(const QImage& picture)
{
    return picture.pixel(picture.width() / 2, picture.height() / 2);
}

}  // namespace

class tst_VideoPipeline : public QObject {
    Q_OBJECT
private slots:
    void init();
    void coloursFrameByFrame();
    void parameterSetsInMessagesOfTheirOwn();
    void geometryAndTurn_data();
    void geometryAndTurn();
    void badUnitsRefusedThenResync_data();
    void badUnitsRefusedThenResync();
    void onlyTheNewestFrameIsPresented();
    void presentFailureMissesOneFrame();
    void lostDeviceUntilRebuilt();
    void noDevice();
    void rebuildWhileDecoding();

private:
    // Call it once at the start of a test; init() only builds the objects and leaves the pipeline
    // without a device, which noDevice() relies on.
    bool openPipeline(int width = 180, int height = 320);

    // Members are destroyed in reverse order, so the pipeline goes before the surface whose raw
    // pointer it was given. Keep this order.
    std::unique_ptr<ClipEncoder> encoder;
    std::unique_ptr<RecordingSurface> surface;
    std::unique_ptr<VideoPipeline> pipeline;
};

void tst_VideoPipeline::init()
{
    encoder = std::make_unique<ClipEncoder>(kStreamWidth, kStreamHeight);
    QVERIFY(encoder->isOpen());
    // The old pipeline must go before its surface is replaced, for it was given a plain pointer to
    // it.
    pipeline.reset();
    surface = std::make_unique<RecordingSurface>();
    pipeline = std::make_unique<VideoPipeline>();
}

bool tst_VideoPipeline::openPipeline(int width, int height)
{
    std::string error;
    const bool ok = pipeline->init(surface.get(), width, height, error);
    if (!ok)
        qWarning("init: %s", error.c_str());
    return ok;
}

void tst_VideoPipeline::coloursFrameByFrame()
{
    QVERIFY(openPipeline());
    QCOMPARE(pipeline->name(), std::string("ffmpeg-nv12"));
    QVERIFY(!pipeline->hardware());
    const Yuv colours[] = {kRed, kGreen, kBlue, kWhite, kBlack, kRed};
    std::uint64_t shown = 0;
    for (const Yuv& colour : colours) {
        QCOMPARE(decodeUnit(*pipeline, encoder->encode(colour)), DecodeResult::Accepted);
        // Every unit has to bring its own picture at once. A decoder that held frames back for
        // reordering or threading would fail on this count.
        QCOMPARE(pipeline->framesShown(), ++shown);
        const QImage picture = surface->last();
        QCOMPARE(picture.size(), QSize(180, 320));
        // Lossy coding and the colour conversion shift the values a little, so the colour is
        // compared with a tolerance.
        QVERIFY2(near(centre(picture), colour.rgb), qPrintable(QColor(centre(picture)).name()));
    }
}

void tst_VideoPipeline::parameterSetsInMessagesOfTheirOwn()
{
    QVERIFY(openPipeline());
    // SPS, PPS, then the rest of the unit, as the device may send them.
    const std::vector<Unit> nals = splitNalUnits(encoder->encode(kBlue));
    QVERIFY(nals.size() >= 3);
    Unit picture;
    for (std::size_t i = 2; i < nals.size(); ++i)
        picture.insert(picture.end(), nals[i].begin(), nals[i].end());
    // Parameter sets alone give NothingToDo rather than Rejected, so they do not count towards a
    // wash.
    QCOMPARE(decodeUnit(*pipeline, nals[0]), DecodeResult::NothingToDo);
    QCOMPARE(decodeUnit(*pipeline, nals[1]), DecodeResult::NothingToDo);
    QCOMPARE(pipeline->framesShown(), std::uint64_t(0));
    // This unit lacks the SPS and PPS, so it decodes only if the pipeline has kept both from the
    // two calls before.
    QCOMPARE(decodeUnit(*pipeline, picture), DecodeResult::Accepted);
    QCOMPARE(pipeline->framesShown(), std::uint64_t(1));
    QVERIFY(near(centre(surface->last()), kBlue.rgb));
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kGreen)), DecodeResult::Accepted);
    QVERIFY(near(centre(surface->last()), kGreen.rgb));
}

void tst_VideoPipeline::geometryAndTurn_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<bool>("rot90");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QPoint>("markedCorner");

    QTest::newRow("portrait") << QSize(336, 596) << false << QSize(336, 596) << QPoint(0, 0);
    // Each side goes down to an even number: 337 becomes 336 and 597 becomes 596.
    QTest::newRow("odd sides round down") << QSize(337, 597) << false << QSize(336, 596) << QPoint(0, 0);
    // The encoder's white mark sits at the top left of the stream. A quarter turn
    // counter-clockwise takes it to x = 0, y = 336 - 1 = 335.
    QTest::newRow("landscape turns the top-left to the bottom-left")
        << QSize(596, 336) << true << QSize(596, 336) << QPoint(0, 335);
    // Rounding 1 down would give 0, so 2 is the smallest side. The negative corner tells the test
    // to skip the corner check, as the picture is too small for the mark.
    QTest::newRow("tiny becomes 2x2") << QSize(1, 1) << false << QSize(2, 2) << QPoint(-1, -1);
}

void tst_VideoPipeline::geometryAndTurn()
{
    QFETCH(QSize, requested);
    QFETCH(bool, rot90);
    QFETCH(QSize, picture);
    QFETCH(QPoint, markedCorner);

    QVERIFY(openPipeline());
    pipeline->setGeometry(requested.width(), requested.height(), rot90);
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kBlack, false, true)), DecodeResult::Accepted);
    // The pipeline reports the rounded size, not the requested one.
    QCOMPARE(QSize(pipeline->width(), pipeline->height()), picture);
    QCOMPARE(pipeline->rot90(), rot90);
    const QImage shown = surface->last();
    QCOMPARE(shown.size(), picture);
    if (markedCorner.x() < 0)
        return;
    const int right = picture.width() - 1, bottom = picture.height() - 1;
    // Checking all four corners also catches a mirrored picture or a turn the wrong way, which the
    // size alone would not show.
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        const QColor expected = corner == markedCorner ? kWhite.rgb : kBlack.rgb;
        QVERIFY2(
            near(shown.pixel(corner), expected, 12),
            qPrintable(
                QStringLiteral("%1,%2 %3").arg(corner.x()).arg(corner.y()).arg(QColor(shown.pixel(corner)).name())));
    }
}

void tst_VideoPipeline::badUnitsRefusedThenResync_data()
{
    QTest::addColumn<QString>("damage");

    QTest::newRow("truncated idr") << "truncate";
    QTest::newRow("random bytes after a start code") << "garbage";
    QTest::newRow("slice with its payload scrambled") << "scramble";
    QTest::newRow("bytes without a start code") << "nostart";
    QTest::newRow("a lone start code") << "startonly";
}

void tst_VideoPipeline::badUnitsRefusedThenResync()
{
    QFETCH(QString, damage);

    QVERIFY(openPipeline());
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed)), DecodeResult::Accepted);
    // Forced to be an IDR. The encoder goes on from this picture although the decoder never gets
    // it intact.
    Unit bad = encoder->encode(kGreen, true);
    if (damage == "truncate") {
        bad.resize(bad.size() / 2);
    } else if (damage == "garbage") {
        Unit noise = {0, 0, 0, 1};
        // A fixed sequence, so a failure can be repeated: 13, 151, 38 and so on. Two neighbouring
        // bytes are never both zero, so no second start code turns up in the noise.
        for (int i = 0; i < 4000; ++i)
            noise.push_back(std::uint8_t((i * 7919 + 13) % 251));
        bad = noise;
    } else if (damage == "scramble") {
        // The first third stays intact and then every third byte changes; with 300 bytes these are
        // 100, 103, 106 and so on. The XOR value is not zero, so each byte touched really differs.
        for (std::size_t i = bad.size() / 3; i < bad.size(); i += 3)
            bad[i] ^= 0x5a;
    } else if (damage == "nostart") {
        // The length stays the same, but without a zero byte there can be no start code.
        bad.assign(bad.size(), 0xab);
    } else {
        bad = {0, 0, 0, 1};
    }
    // The frame after each bad unit builds on pictures the decoder may have missed, so its result
    // is left open. Only the bad unit must be refused, each time anew.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(decodeUnit(*pipeline, bad), DecodeResult::Rejected);
        (void)decodeUnit(*pipeline, encoder->encode(kGreen));
    }
    // What a wash does: reset the decoder, then start again at a fresh IDR.
    std::string error;
    QVERIFY(pipeline->resetCodec(error));
    // The reset decoder has no reference pictures, so the encoder is made to produce an IDR here;
    // an ordinary frame could not be decoded.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kBlue, true)), DecodeResult::Accepted);
    QVERIFY(near(centre(surface->last()), kBlue.rgb));
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kWhite)), DecodeResult::Accepted);
    QVERIFY(near(centre(surface->last()), kWhite.rgb));
}

void tst_VideoPipeline::onlyTheNewestFrameIsPresented()
{
    QVERIFY(openPipeline());
    // Held-back frames still have to be decoded, because the frames after them refer to them.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed), false), DecodeResult::Accepted);
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kGreen), false), DecodeResult::Accepted);
    QCOMPARE(pipeline->framesShown(), std::uint64_t(0));
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kBlue)), DecodeResult::Accepted);
    // Three frames were decoded but one was shown: red and green were replaced before they were
    // presented.
    QCOMPARE(pipeline->framesShown(), std::uint64_t(1));
    QVERIFY(near(centre(surface->last()), kBlue.rgb));

    // A held-back frame is shown once the newest packet brings no picture of its own.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kWhite), false), DecodeResult::Accepted);
    // A forced IDR brings its parameter sets again, SPS first and PPS second, so index 1 is a unit
    // without a picture.
    const Unit pps = splitNalUnits(encoder->encode(kBlack, true))[1];
    // The result describes this packet only. The white frame held from the call before is
    // presented all the same, which the count below shows.
    QCOMPARE(decodeUnit(*pipeline, pps), DecodeResult::NothingToDo);
    QCOMPARE(pipeline->framesShown(), std::uint64_t(2));
    QVERIFY(near(centre(surface->last()), kWhite.rgb));
}

void tst_VideoPipeline::presentFailureMissesOneFrame()
{
    QVERIFY(openPipeline());
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed)), DecodeResult::Accepted);
    pipeline->presenter().injectFault(kv::video::Fault::PresentFailure);
    // Decoding went well, so the packet counts as accepted and the failed present calls for no
    // wash. The surface keeps the red picture.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kGreen)), DecodeResult::Accepted);
    QCOMPARE(pipeline->framesShown(), std::uint64_t(1));
    QVERIFY(near(centre(surface->last()), kRed.rgb));
    // The injected fault is used up by one present, so the next frame appears without any repair.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kBlue)), DecodeResult::Accepted);
    QCOMPARE(pipeline->framesShown(), std::uint64_t(2));
    QVERIFY(near(centre(surface->last()), kBlue.rgb));
}

void tst_VideoPipeline::lostDeviceUntilRebuilt()
{
    QVERIFY(openPipeline());
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed)), DecodeResult::Accepted);
    pipeline->presenter().injectFault(kv::video::Fault::DeviceLost);
    // Lost while presenting: this packet already reports it, and so does every later one.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kGreen)), DecodeResult::DeviceLost);
    QVERIFY(pipeline->deviceLost());
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kGreen)), DecodeResult::DeviceLost);
    std::string error;
    // Resetting the codec cannot bring back a lost device; only reinitDevice does, and until then
    // every decode reports the loss.
    QVERIFY(!pipeline->resetCodec(error));
    QCOMPARE(error, std::string("device removed"));
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kGreen)), DecodeResult::DeviceLost);

    QVERIFY(pipeline->reinitDevice(error));
    QVERIFY(!pipeline->deviceLost());
    QCOMPARE(pipeline->name(), std::string("ffmpeg-nv12"));
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kBlue, true)), DecodeResult::Accepted);
    // The count carries on across the rebuild: red before it and blue after it, with none of the
    // green units shown.
    QCOMPARE(pipeline->framesShown(), std::uint64_t(2));
    QVERIFY(near(centre(surface->last()), kBlue.rgb));
}

void tst_VideoPipeline::noDevice()
{
    pipeline->presenter().injectFault(kv::video::Fault::NoDevice);
    std::string error;
    QVERIFY(!pipeline->init(surface.get(), 180, 320, error));
    QCOMPARE(error, std::string("no video device"));
    // Without a device a unit is neither rejected nor reported as a loss.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed)), DecodeResult::NothingToDo);

    // The fault lasts for one attempt, so the first rebuild fails and the second succeeds. That
    // also shows that the failed init kept the surface, since it is not passed again.
    pipeline->presenter().injectFault(kv::video::Fault::NoDevice);
    QVERIFY(!pipeline->reinitDevice(error));
    QVERIFY(pipeline->reinitDevice(error));
    // The encoder's first IDR was spent on the decode without a device, so another has to be
    // forced.
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed, true)), DecodeResult::Accepted);

    VideoPipeline windowless;
    QVERIFY(!windowless.reinitDevice(error));
    QCOMPARE(error, std::string("no hwnd"));
}

void tst_VideoPipeline::rebuildWhileDecoding()
{
    QVERIFY(openPipeline());
    std::vector<Unit> clip;
    const Yuv colours[] = {kRed, kGreen, kBlue, kWhite};
    // Encoded before the thread starts, so the encoder is never shared. Units 0, 10, 20 and 30 are
    // IDRs, so after a rebuild the stream can be picked up again within ten units, also across the
    // wrap to unit 0.
    for (int i = 0; i < 40; ++i)
        clip.push_back(encoder->encode(colours[i % 4], i % 10 == 0));

    // The decode thread keeps decoding (and the device keeps being lost) while the UI thread rebuilds
    // the device and changes the geometry: the codec must never be freed under a decode.
    std::atomic<bool> stop{false};
    std::atomic<int> decoded{0};
    std::thread decodeThread([&] {
        // Results are ignored, because losses and rebuilds may hit any unit.
        for (std::size_t i = 0; !stop; i = (i + 1) % clip.size()) {
            (void)decodeUnit(*pipeline, clip[i]);
            // Units 3, 10, 17, 24, 31 and 38: six losses in each pass through the clip.
            if (i % 7 == 3)
                pipeline->presenter().injectFault(kv::video::Fault::DeviceLost);
            ++decoded;
        }
    });
    std::string error;
    for (int i = 0; i < 60; ++i) {
        QVERIFY(pipeline->reinitDevice(error));
        // Widths run through 180, 182, 184, 186 and 188 while the turn flips each time, so the
        // output size keeps changing under the decoder.
        pipeline->setGeometry(180 + 2 * (i % 5), 320, i % 2 == 1);
        // Makes the rebuilds wait for the decode thread, or all 60 could be over before it had
        // done much. The last round, i = 59, needs at least 178 decoded units.
        QTRY_VERIFY(decoded > i * 3);
    }
    stop = true;
    decodeThread.join();

    // The thread may have left the device lost, so it is rebuilt once more before checking that
    // the pipeline still works.
    QVERIFY(pipeline->reinitDevice(error));
    pipeline->setGeometry(180, 320, false);
    QCOMPARE(decodeUnit(*pipeline, encoder->encode(kRed, true)), DecodeResult::Accepted);
    QVERIFY(near(centre(surface->last()), kRed.rgb));
}

QTEST_GUILESS_MAIN(tst_VideoPipeline)
#include "tst_videopipeline.moc"
