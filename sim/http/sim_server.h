#pragma once
// One backend port: takes every request, records it, applies faults, runs the route and writes the
// JSON reply. Listens on 127.0.0.1 and ::1 only.

#include "http/router.h"
#include "state/sim_state.h"

#include <QAbstractHttpServer>

namespace kvsim {

class SimServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    SimServer(Backend backend, SimState& state, const Router& router, QObject* parent = nullptr);

    // Binds the port on both loopback addresses; port 0 picks a port free on both. False with a
    // reason when either address cannot be had.
    bool listenLoopback(quint16 port, QString* error);
    quint16 port() const { return m_port; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    SimReply answer(const SimRequest& request, const std::optional<FaultRule>& fault);

    Backend m_backend;
    SimState& m_state;
    const Router& m_router;
    quint16 m_port = 0;
};

}  // namespace kvsim
