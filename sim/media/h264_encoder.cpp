/*
 * Turns pictures into H.264 access units through one codec context, one frame and one packet,
 * which are reused from picture to picture. open must succeed before encode; a failed open leaves
 * nothing allocated, so isOpen tells whether encode can work. encode converts the picture into the
 * frame, sends it and drains the packets into one unit, and reports trouble through the error text
 * and empty bytes.
 */
#include "media/h264_encoder.h"

#include "media/bgra_to_i420.h"
#include "media/capture_sei.h"

#include <QThread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

namespace kvsim {

namespace {

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

}  // namespace

H264Encoder::~H264Encoder()
{
    close();
}

void H264Encoder::close()
{
    // These calls accept null and reset the pointer to null, so close also works on a half-built
    // or already closed encoder.
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    m_pts = 0;
}

bool H264Encoder::open(const StreamParams& params, QString* error)
{
    close();
    av_log_set_level(AV_LOG_ERROR);  // libx264's statistics would fill kv-sim's output
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = QStringLiteral("libavcodec has no libx264 encoder");
        return false;
    }
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_codec || !m_frame || !m_packet) {
        *error = QStringLiteral("out of memory");
        close();
        return false;
    }
    m_codec->width = params.width;
    m_codec->height = params.height;
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick per picture, to match m_pts: at 30 fps a pts of 45 stands at 1.5 seconds.
    m_codec->time_base = AVRational{1, params.fps};
    m_codec->framerate = AVRational{params.fps, 1};
    m_codec->bit_rate = params.bps;
    m_codec->rc_max_rate = params.bps;
    // Holds one second at the peak rate, clamped because the field is an int.
    m_codec->rc_buffer_size = int(qMin<qint64>(params.bps, INT_MAX));
    m_codec->gop_size = params.gop;
    m_codec->max_b_frames = 0;
    // Zero latency makes libx264 split each picture into slices encoded side by side: one thread for
    // every 30 macroblock rows of the picture, at most four (a full-size phone screen).
    m_codec->thread_count = qBound(1, qMin(params.height / 16 / 30, QThread::idealThreadCount()), 4);
    // With enough cores, a height of 1280 has 80 macroblock rows and gets 2 threads; 2400 has 150
    // rows, which would give 5 and is cut to 4.
    m_codec->thread_type = FF_THREAD_SLICE;
    av_opt_set(m_codec->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_codec->priv_data, "tune", "zerolatency", 0);
    av_opt_set_int(m_codec->priv_data, "forced-idr", 1, 0);
    const int opened = avcodec_open2(m_codec, codec, nullptr);
    if (opened < 0) {
        *error = QStringLiteral("cannot open libx264: %1").arg(avError(opened));
        close();
        return false;
    }
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = params.width;
    m_frame->height = params.height;
    const int allocated = av_frame_get_buffer(m_frame, 0);
    if (allocated < 0) {
        *error = QStringLiteral("cannot allocate a frame: %1").arg(avError(allocated));
        close();
        return false;
    }
    return true;
}

H264Encoder::Unit H264Encoder::encode(const QImage& picture, bool forceKey, QString* error)
{
    Unit unit;
    if (!m_codec) {
        *error = QStringLiteral("encoder not open");
        return unit;
    }
    // The frame's planes were allocated for the opened size, so a larger picture would be written
    // past their end.
    if (picture.size() != QSize(m_codec->width, m_codec->height)) {
        *error = QStringLiteral("picture %1x%2 is not the stream's size").arg(picture.width()).arg(picture.height());
        return unit;
    }
    // The codec may still hold a reference to the buffers of the last picture; this swaps in new
    // ones rather than overwriting them.
    if (av_frame_make_writable(m_frame) < 0) {
        *error = QStringLiteral("cannot convert the picture");
        return unit;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    bgraToI420(rgb.constBits(), int(rgb.bytesPerLine()), rgb.width(), rgb.height(), m_frame->data, m_frame->linesize);
    unit.convertedUs = stageClockUs();
    m_frame->pts = m_pts++;
    // The frame is reused, so the type must be set back to NONE, or one forced key would force the
    // following pictures too.
    m_frame->pict_type = forceKey ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;

    int ret = avcodec_send_frame(m_codec, m_frame);
    if (ret < 0) {
        *error = QStringLiteral("encode failed: %1").arg(avError(ret));
        return unit;
    }
    // Zero latency: the unit of this picture is ready at once.
    while ((ret = avcodec_receive_packet(m_codec, m_packet)) == 0) {
        unit.bytes.append(reinterpret_cast<const char*>(m_packet->data), m_packet->size);
        unit.key = unit.key || (m_packet->flags & AV_PKT_FLAG_KEY);
        av_packet_unref(m_packet);
    }
    // EAGAIN is the normal end of the loop: the codec wants the next picture. After another error,
    // bytes gathered so far are dropped, so a partial unit is not returned.
    if (ret != AVERROR(EAGAIN) && ret != AVERROR_EOF) {
        *error = QStringLiteral("encode failed: %1").arg(avError(ret));
        unit.bytes.clear();
    }
    return unit;
}

}  // namespace kvsim
