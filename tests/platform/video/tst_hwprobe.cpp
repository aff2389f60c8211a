// The hardware-decoder probe: its test frame is a real H.264 picture, and a machine without a
// VA-API device gets a verdict against hardware with the reason.
#include "platform/video/video.h"

#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

using namespace kv::video;

class tst_HwProbe : public QObject {
    Q_OBJECT
private slots:
    void testFrameDecodesInSoftware();
    void verdictWithoutDevice();
};

void tst_HwProbe::testFrameDecodesInSoftware()
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    QVERIFY(ctx);
    QCOMPARE(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    const auto unit = h264TestFrame();
    // av_new_packet adds the zeroed padding that FFmpeg decoders may read past the data, which is
    // why the unit is copied in, not pointed to.
    QCOMPARE(av_new_packet(packet, int(unit.size())), 0);
    std::memcpy(packet->data, unit.data(), unit.size());
    QCOMPARE(avcodec_send_packet(ctx, packet), 0);
    // A null packet starts draining, so the decoder hands out its only picture instead of waiting
    // for more input.
    QCOMPARE(avcodec_send_packet(ctx, nullptr), 0);
    AVFrame* frame = av_frame_alloc();
    QCOMPARE(avcodec_receive_frame(ctx, frame), 0);
    QCOMPARE(frame->width, 64);
    QCOMPARE(frame->height, 64);
    QVERIFY(frame->key_frame);
    // Sample (32, 32) of the luma plane, the middle of the 64 x 64 picture; rows are linesize
    // apart, which can exceed the width. Values 124 to 132 pass.
    QVERIFY(qAbs(frame->data[0][32 * frame->linesize[0] + 32] - 128) <= 4);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}

void tst_HwProbe::verdictWithoutDevice()
{
    const HardwareProbe probe = probeVaapiH264();
    // The note must be filled whatever the verdict, so it is checked before the skip.
    QVERIFY(!probe.note.empty());
    if (QFileInfo::exists(QStringLiteral("/dev/dri")))
        QSKIP("this machine has a render node; the verdict depends on its driver");
    QVERIFY(!probe.decodes);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    QVERIFY2(probe.note.rfind("no VA-API device", 0) == 0, probe.note.c_str());
}

QTEST_GUILESS_MAIN(tst_HwProbe)
#include "tst_hwprobe.moc"
