#include "thumbs/gateway_server.h"

#include "thumbs/h1_connection.h"
#include "thumbs/h2_connection.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace kvsim {

namespace {

constexpr QByteArrayView kHttp2Preface("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");

} // namespace

GatewayServer::GatewayServer(HttpHandler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler)) {}

bool GatewayServer::listenLoopback(quint16 port, QString *error)
{
    // With port 0 the kernel picks a port on 127.0.0.1; ::1 may hold it already, so try a few.
    for (int attempt = 0; attempt < (port == 0 ? 20 : 1); ++attempt) {
        auto *v4 = new QTcpServer(this);
        if (!v4->listen(QHostAddress::LocalHost, port)) {
            *error = QStringLiteral("cannot listen on 127.0.0.1 port %1: %2").arg(port).arg(v4->errorString());
            delete v4;
            return false;
        }
        const quint16 chosen = v4->serverPort();
        auto *v6 = new QTcpServer(this);
        if (v6->listen(QHostAddress::LocalHostIPv6, chosen)) {
            for (QTcpServer *server : {v4, v6})
                connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
            m_port = chosen;
            return true;
        }
        *error = QStringLiteral("cannot listen on ::1 port %1: %2").arg(chosen).arg(v6->errorString());
        delete v6;
        delete v4;
    }
    return false;
}

void GatewayServer::accept(QTcpServer *server)
{
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { sniff(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Peeks, so that the connection that takes the socket reads every byte itself.
void GatewayServer::sniff(QTcpSocket *socket)
{
    const QByteArray start = socket->peek(kHttp2Preface.size());
    const bool http2 = kHttp2Preface.startsWith(start);
    if (http2 && start.size() < kHttp2Preface.size())
        return; // the preface so far: wait for the rest
    socket->disconnect(this);
    socket->disconnect(socket);
    if (http2)
        new H2Connection(socket, m_handler, this);
    else
        new H1Connection(socket, m_handler, this);
}

} // namespace kvsim
