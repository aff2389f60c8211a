#pragma once
// One socket on /media/<sbid>: the media connection (it asks for the stream with screen/stream) or
// the control connection (touches only) of a viewer. Both authenticate first with websocket/connect
// and the stream's media token.
//
// Received (JSON text {"action","body"}):
//   websocket/connect {"token"}                      -> {"action","code":0,"msg":"ok","w","h"} (touch space)
//                                                       or code 401 and a close (1008)
//   screen/stream {"w","h","bps","fps","gop"}        -> {"action","code":0,"msg":"ok","size":"WxH"}, then
//                                                       binary access units; every request restarts the
//                                                       encoder (SPS/PPS/IDR first)
//   touch/down|move|up {"x","y","finger"}            -> recorded, no answer
// Anything else gets {"action","code":400|401|404,"msg"}; before authentication it also closes.

#include "media/frame_source.h"
#include "media/media_faults.h"
#include "media/stream_params.h"

#include <QJsonObject>
#include <QObject>
#include <QWebSocket>

#include <memory>
#include <optional>

namespace kvsim {

class MediaHub;

class MediaConnection : public QObject {
    Q_OBJECT
public:
    MediaConnection(std::unique_ptr<QWebSocket> socket, QString sbid, int number, MediaHub& hub);
    ~MediaConnection() override;

    const QString& sbid() const { return m_sbid; }
    int number() const { return m_number; }
    bool authenticated() const { return m_authenticated; }
    const QString& token() const { return m_token; }
    bool streaming() const { return m_source != nullptr; }
    QString via() const { return streaming() ? QStringLiteral("media") : QStringLiteral("control"); }

    void setScene(const ScreenScene& scene);
    // Another client took the device: this socket closes.
    void takeOver();
    QJsonObject toJson() const;

signals:
    void finished(kvsim::MediaConnection* self);

private:
    void onText(const QString& text);
    void onUnit(const QByteArray& bytes, bool key, quint64 frame, kvsim::StageTimes times);
    void authenticate(const QJsonObject& body);
    void startStream(const QJsonObject& body);
    void touch(const QString& action, const QJsonObject& body);
    void reply(const QString& action, int code, const QString& msg, QJsonObject extra = {});
    void refuse(const QString& action, int code, const QString& msg);

    std::unique_ptr<QWebSocket> m_socket;
    const QString m_sbid;
    const int m_number;
    MediaHub& m_hub;
    bool m_authenticated = false;
    QString m_token;
    StreamParams m_params;
    std::unique_ptr<FrameSource> m_source;
    std::optional<MediaFault> m_fault;
    bool m_stalled = false;
    bool m_awaitKey = false;  // after a restart: units the old encoder still had on their way are dropped
    quint64 m_framesSent = 0;
    quint64 m_keyFrames = 0;
    quint64 m_framesSkipped = 0;
    qint64 m_lastCaptureUs = 0;
    int m_streamRequests = 0;
};

}  // namespace kvsim
