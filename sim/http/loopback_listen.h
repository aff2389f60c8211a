#pragma once
// One port on both loopback addresses, so that "localhost" reaches the stand-in whichever one a client
// resolves it to.

#include <QString>

#include <array>
#include <optional>

class QObject;
class QTcpServer;

namespace kvsim {

// Listens on 127.0.0.1 and on ::1 at port; with port 0 at one the kernel picks, retried a few times
// when ::1 holds it already. The two listening servers (127.0.0.1 first), children of parent; none
// with error saying which address failed.
std::optional<std::array<QTcpServer*, 2>> listenLoopbackPair(quint16 port, QObject* parent, QString* error);

}  // namespace kvsim
