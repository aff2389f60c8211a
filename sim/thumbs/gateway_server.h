#pragma once
// The gateway's listening port on the loopback addresses. Each connection is read until it shows
// which protocol it speaks: the HTTP/2 connection preface (prior knowledge) or anything else, which
// is taken for HTTP/1.1. Both answer through one handler.

#include "thumbs/http_exchange.h"

#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace kvsim {

class GatewayServer : public QObject {
    Q_OBJECT
public:
    explicit GatewayServer(HttpHandler handler, QObject *parent = nullptr);

    // Binds the port on 127.0.0.1 and ::1; port 0 picks one free on both. False with a reason.
    bool listenLoopback(quint16 port, QString *error);
    quint16 port() const { return m_port; }

private:
    void accept(QTcpServer *server);
    void sniff(QTcpSocket *socket);

    HttpHandler m_handler;
    quint16 m_port = 0;
};

} // namespace kvsim
