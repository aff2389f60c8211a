#include "http/sim_server.h"

#include "http/loopback_listen.h"
#include "routes/update_routes.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace kvsim {

namespace {

void writeReply(QHttpServerResponder& responder, const SimReply& reply)
{
    if (!reply.fileType.isEmpty()) {
        responder.write(reply.fileBytes, {{"Content-Type", reply.fileType}},
                        static_cast<QHttpServerResponder::StatusCode>(reply.httpStatus));
        return;
    }
    responder.write(QJsonDocument(reply.body).toJson(QJsonDocument::Compact),
                    {{"Content-Type", "application/json; charset=utf-8"}},
                    static_cast<QHttpServerResponder::StatusCode>(reply.httpStatus));
}

bool isInspection(const SimRequest& request)
{
    return request.path.startsWith(QLatin1String("/__sim/"));
}

}  // namespace

SimServer::SimServer(Backend backend, SimState& state, const Router& router, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_backend(backend)
    , m_state(state)
    , m_router(router)
{
}

bool SimServer::listenLoopback(quint16 port, QString* error)
{
    const auto servers = listenLoopbackPair(port, this, error);
    if (!servers)
        return false;
    for (QTcpServer* server : *servers)
        bind(server);
    m_port = servers->front()->serverPort();
    return true;
}

SimReply SimServer::answer(const SimRequest& request, const std::optional<FaultRule>& fault)
{
    if (fault && fault->body)
        return SimReply{fault->httpStatus, *fault->body};
    if (fault && fault->data)
        return SimReply::ok(*fault->data);
    if (fault && fault->raw) {
        SimReply reply = SimReply::file(*fault->raw, "application/json; charset=utf-8");
        reply.httpStatus = fault->httpStatus;
        return reply;
    }
    if (fault && fault->replacesRoute()) {
        const int code = fault->code != 0 ? fault->code : fault->httpStatus;
        const QString msg = fault->msg.isEmpty() ? QStringLiteral("模拟故障") : fault->msg;
        return SimReply::fail(code, msg, fault->httpStatus);
    }
    return m_router.dispatch(request, m_state);
}

bool SimServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // A WebSocket upgrade gets no HTTP answer: taking it (true) lets the base class hand the socket
    // to newWebSocketConnection.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    const SimRequest r = SimRequest::from(request, m_backend, socket->localPort());
    // Headers and body go out in separate writes; without this the body waits for the client's
    // delayed ACK (up to 40 ms a reply).
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (isInspection(r)) {
        writeReply(responder, m_router.dispatch(r, m_state));
        return true;
    }
    m_state.requests.record(r);
    if (answerUpdateHost(r, m_state, responder, socket))
        return true;
    const std::optional<FaultRule> fault = r.route().isEmpty() ? std::nullopt : m_state.faults.take(r);
    if (!fault || !fault->late()) {
        writeReply(responder, answer(r, fault));
        return true;
    }
    // A late reply: the route runs when the delay is over or the test releases it, unless the client
    // has gone by then.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    auto reply = [this, held, r, fault, guard = QPointer<QTcpSocket>(socket)] {
        if (guard && guard->state() == QAbstractSocket::ConnectedState)
            writeReply(*held, answer(r, fault));
    };
    if (fault->hold)
        m_state.held.hold(r.route(), std::move(reply));
    else
        QTimer::singleShot(fault->delayMs, this, std::move(reply));
    return true;
}

// Never reached: handleRequest takes every request; the base class requires it.
void SimServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    writeReply(responder, SimReply::fail(Code::NotFound, QStringLiteral("接口不存在"), 404));
}

}  // namespace kvsim
