/*
 * Opens the IPv4 listener first, then asks for the same port number on IPv6, and gives up both
 * when the second fails.
 */
#include "http/loopback_listen.h"

#include <QTcpServer>

namespace kvsim {

std::optional<std::array<QTcpServer*, 2>> listenLoopbackPair(quint16 port, QObject* parent, QString* error)
{
    for (int attempt = 0; attempt < (port == 0 ? 20 : 1); ++attempt) {
        auto* v4 = new QTcpServer(parent);
        if (!v4->listen(QHostAddress::LocalHost, port)) {
            *error = QStringLiteral("cannot listen on 127.0.0.1 port %1: %2").arg(port).arg(v4->errorString());
            delete v4;
            return std::nullopt;
        }
        // With port 0 this is the number the kernel picked.
        const quint16 chosen = v4->serverPort();
        auto* v6 = new QTcpServer(parent);
        if (v6->listen(QHostAddress::LocalHostIPv6, chosen))
            return std::array<QTcpServer*, 2>{v4, v6};
        *error = QStringLiteral("cannot listen on ::1 port %1: %2").arg(chosen).arg(v6->errorString());
        // The IPv4 listener goes too, so the next attempt can get another number.
        delete v6;
        delete v4;
    }
    return std::nullopt;
}

}  // namespace kvsim
