#pragma once
// The gateway's listening port on the loopback addresses. Each connection is read until it shows
// which protocol it speaks: the HTTP/2 connection preface (prior knowledge) or anything else, which
// is taken for HTTP/1.1. Both answer through one handler. While speaksHttp2 says no, the preface is
// read as an HTTP/1.1 request too, and refused as such, and open HTTP/2 connections close at their
// next request.

#include "thumbs/http_exchange.h"

#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace kvsim {

class GatewayServer : public QObject {
    Q_OBJECT
public:
    GatewayServer(HttpHandler handler, std::function<bool()> speaksHttp2, QObject* parent = nullptr);

    // Binds the port on 127.0.0.1 and ::1; port 0 picks one free on both. False with a reason.
    bool listenLoopback(quint16 port, QString* error);
    quint16 port() const { return m_port; }

private:
    void accept(QTcpServer* server);
    void sniff(QTcpSocket* socket);

    HttpHandler m_handler;
    std::function<bool()> m_speaksHttp2;
    quint16 m_port = 0;
};

}  // namespace kvsim
