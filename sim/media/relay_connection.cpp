#include "media/relay_connection.h"

#include "media/media_hub.h"

namespace kvsim {

RelayConnection::RelayConnection(std::unique_ptr<QWebSocket> socket, QString room, int number, MediaHub &hub)
    : m_socket(std::move(socket)), m_room(std::move(room)), m_number(number)
{
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
            [this, &hub](const QString &text) { hub.relayMessage(m_room, m_number, text); });
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { emit finished(this); });
}

RelayConnection::~RelayConnection()
{
    m_socket->disconnect(this);
}

} // namespace kvsim
