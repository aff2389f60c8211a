#pragma once
// The thumbnail gateway, over HTTP/2 in clear (prior knowledge) or HTTP/1.1 on one port: GET
// "/phone-snapshot/<sbid>?<signed>" answers one JPEG and GET "/stream/<sbid>?<signed>" a multipart MJPEG stream
// ("multipart/x-mixed-replace", every part with its Content-Length) at the configured frame rate, until the client
// goes. A missing or wrong signature is refused with 403, an expired one with 401. A still of a device
// under maintenance is a placeholder marked "X-Snapshot-Status: placeholder".

#include "state/sim_state.h"
#include "thumbs/gateway_server.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <vector>

namespace kvsim {

class ThumbGateway : public QObject {
    Q_OBJECT
public:
    explicit ThumbGateway(SimState& state, QObject* parent = nullptr);

    bool listenLoopback(quint16 port, QString* error);
    quint16 port() const { return m_server.port(); }

private:
    struct LiveStream {
        QPointer<HttpResponse> response;
        QString sbid;
        QSize size;
        quint64 parts = 0;
    };

    void handle(const HttpRequestHead& request, HttpResponse* response);
    // One still: the device's screen, or what the settings and its state put in its place.
    void answerStill(const QString& sbid, QSize size, HttpResponse* response);
    void openStream(const QString& sbid, QSize size, HttpResponse* response);
    void sendPart(LiveStream& stream, const QByteArray& jpeg);
    void tick();
    QByteArray picture(const QString& sbid, QSize size);

    SimState& m_state;
    GatewayServer m_server;
    QTimer m_tick;
    std::vector<LiveStream> m_live;
    quint64 m_frame = 0;
    QHash<QString, QByteArray> m_frameCache;  // this tick's pictures by device and size
};

}  // namespace kvsim
