/*
 * Accepts connections on both loopback servers and peeks at each socket's first bytes until they
 * tell HTTP/2 from HTTP/1.1. The socket then passes to a connection object of that protocol, and
 * this class no longer listens to it.
 */
#include "thumbs/gateway_server.h"

#include "http/loopback_listen.h"
#include "thumbs/h1_connection.h"
#include "thumbs/h2_connection.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace kvsim {

namespace {

constexpr QByteArrayView kHttp2Preface("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");

}  // namespace

GatewayServer::GatewayServer(HttpHandler handler, std::function<bool()> speaksHttp2, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_speaksHttp2(std::move(speaksHttp2))
{
}

bool GatewayServer::listenLoopback(quint16 port, QString* error)
{
    const auto servers = listenLoopbackPair(port, this, error);
    if (!servers)
        return false;
    for (QTcpServer* server : *servers)
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
    m_port = servers->front()->serverPort();
    return true;
}

void GatewayServer::accept(QTcpServer* server)
{
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { sniff(socket); });
        // Covers a peer that leaves before its protocol is known.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Peeks, so that the connection that takes the socket reads every byte itself.
void GatewayServer::sniff(QTcpSocket* socket)
{
    const QByteArray start = socket->peek(kHttp2Preface.size());
    // Asks whether the preface starts with the bytes so far: "PRI" may still become one, "GET"
    // cannot.
    const bool http2 = m_speaksHttp2() && kHttp2Preface.startsWith(start);
    if (http2 && start.size() < kHttp2Preface.size())
        return;  // the preface so far: wait for the rest
    // Both of accept()'s connections go before the handover; otherwise more bytes would sniff the
    // socket again and create a second owner.
    socket->disconnect(this);
    socket->disconnect(socket);
    if (http2)
        new H2Connection(socket, m_handler, m_speaksHttp2, this);
    else
        new H1Connection(socket, m_handler, this);
}

}  // namespace kvsim
