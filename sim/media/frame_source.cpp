/*
 * Paints a screen, encodes it and emits the result at a steady rate on a thread of its own. The
 * worker's begin opens the encoder and starts the timer, and each tick produces one unit with the
 * times of its stages. FrameSource owns the thread, queues work to it and passes the worker's
 * signals on.
 */
#include "media/frame_source.h"

#include "media/capture_sei.h"
#include "media/screen_painter.h"

#include <QDateTime>
#include <QTimer>

namespace kvsim {

void FrameWorker::setScene(const ScreenScene& scene)
{
    QMutexLocker lock(&m_sceneMutex);
    m_scene = scene;
}

void FrameWorker::begin(const StreamParams& params)
{
    QString error;
    if (!m_encoder.open(params, &error)) {
        if (m_timer)
            m_timer->stop();
        emit failed(error);
        return;
    }
    m_params = params;
    const QSize size(params.width, params.height);
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    m_forceKey = true;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &FrameWorker::tick);
    }
    // The interval is in whole milliseconds: 30 fps gives 1000 / 30 = 33. Rates above 1000 would
    // give 0, hence the minimum of 1; fps itself must not be 0.
    m_timer->start(qMax(1, 1000 / params.fps));
    tick();  // the key frame goes out at once, not a frame interval later
}

void FrameWorker::tick()
{
    ScreenScene scene;
    {
        // Only the copy is made under the lock, so setScene does not wait for painting or
        // encoding.
        QMutexLocker lock(&m_sceneMutex);
        scene = m_scene;
    }
    StageTimes times;
    times.captureUs = stageClockUs();
    const quint64 frame = ++m_frame;
    paintScreen(m_picture, scene, frame, QDateTime::fromMSecsSinceEpoch(times.captureUs / 1000));
    times.paintedUs = stageClockUs();
    QString error;
    // exchange reads and clears the flag in one step, so a key frame requested during encoding is
    // kept for the next tick.
    const H264Encoder::Unit unit = m_encoder.encode(m_picture, m_forceKey.exchange(false), &error);
    if (unit.bytes.isEmpty()) {
        m_timer->stop();
        emit failed(error);
        return;
    }
    times.convertedUs = unit.convertedUs;
    times.encodedUs = stageClockUs();
    emit unitReady(unit.bytes, unit.key, frame, times);
}

FrameSource::FrameSource(QObject* parent)
    : QObject(parent)
    , m_worker(new FrameWorker)
{
    // The worker has no parent, which moveToThread requires. Its timer is created later, in begin,
    // and so belongs to this thread too.
    m_worker->moveToThread(&m_thread);
    connect(m_worker, &FrameWorker::unitReady, this, &FrameSource::unitReady);
    connect(m_worker, &FrameWorker::failed, this, &FrameSource::failed);
    m_thread.setObjectName(QStringLiteral("kv-sim encoder"));
    m_thread.start();
}

FrameSource::~FrameSource()
{
    // The worker and its timer go on their own thread, then the thread ends.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { delete w; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FrameSource::start(const StreamParams& params)
{
    // params is copied into the call, which runs after start may have returned; an encoder that
    // does not open is reported through failed.
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, params] { w->begin(params); }, Qt::QueuedConnection);
}

}  // namespace kvsim
