#pragma once
// The encoder side of one media socket: on a thread of its own, it draws the device's screen at the
// stream's frame rate, encodes it and hands each access unit with the times of its stages back to
// the socket's thread, which puts them into the unit as it sends it (see capture_sei.h). Drawing and
// encoding never hold up the HTTP thread.

#include "media/capture_sei.h"
#include "media/h264_encoder.h"
#include "media/screen_scene.h"
#include "media/stream_params.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QThread>

#include <atomic>

class QTimer;

namespace kvsim {

// Lives on FrameSource's thread; use it through FrameSource.
class FrameWorker : public QObject {
    Q_OBJECT
public:
    void setScene(const ScreenScene& scene);
    void requestKeyFrame() { m_forceKey = true; }
    void begin(const StreamParams& params);  // worker thread: a fresh encoder, so SPS/PPS/IDR first

signals:
    void unitReady(const QByteArray& bytes, bool key, quint64 frame, kvsim::StageTimes times);
    void failed(const QString& error);

private:
    void tick();

    QMutex m_sceneMutex;
    ScreenScene m_scene;
    std::atomic<bool> m_forceKey{false};
    H264Encoder m_encoder;  // worker thread only, as are the members below
    StreamParams m_params;
    QImage m_picture;  // painted over for every frame: a picture of the stream's size is megabytes
    QTimer* m_timer = nullptr;
    quint64 m_frame = 0;
};

class FrameSource : public QObject {
    Q_OBJECT
public:
    explicit FrameSource(QObject* parent = nullptr);
    ~FrameSource() override;

    void setScene(const ScreenScene& scene) { m_worker->setScene(scene); }
    void requestKeyFrame() { m_worker->requestKeyFrame(); }
    // (Re)starts the stream with these parameters; the first unit is an IDR with its parameter sets.
    void start(const StreamParams& params);

signals:
    void unitReady(const QByteArray& bytes, bool key, quint64 frame, kvsim::StageTimes times);
    void failed(const QString& error);

private:
    QThread m_thread;
    FrameWorker* m_worker;
};

}  // namespace kvsim
