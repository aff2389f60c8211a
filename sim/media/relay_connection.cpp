#include "media/relay_connection.h"

#include "media/media_hub.h"

namespace kvsim {

RelayConnection::RelayConnection(std::unique_ptr<QWebSocket> socket, QString room, int number, MediaHub& hub,
                                 bool holdClose)
    : m_socket(std::move(socket))
    , m_room(std::move(room))
    , m_number(number)
{
    // QWebSocket answers a close frame by itself, through the frame reader it owns; cut off from it,
    // the close frame is read and dropped and the socket stays open until the client gives up.
    if (holdClose) {
        for (QObject* child : m_socket->children())
            QObject::disconnect(child, SIGNAL(closeReceived(QWebSocketProtocol::CloseCode, QString)), nullptr, nullptr);
    }
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
            [this, &hub](const QString& text) { hub.relayMessage(m_room, m_number, text); });
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { emit finished(this); });
}

RelayConnection::~RelayConnection()
{
    m_socket->disconnect(this);
}

}  // namespace kvsim
