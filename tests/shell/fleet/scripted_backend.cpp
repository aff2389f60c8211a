/*
 * Runs a small HTTP server on the loopback address, on a port the system picks. It gathers the
 * bytes of a connection until a whole request is in, records the request and sends the reply last
 * set, then closes the connection. A held request keeps its reply in a stored function until the
 * test lets it go. The work is driven by socket signals, so nothing moves unless the test's event
 * loop runs.
 */
#include "scripted_backend.h"

#include <QTcpSocket>

#include <utility>

ScriptedBackend::ScriptedBackend()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString ScriptedBackend::base() const
{
    return QStringLiteral("http://127.0.0.1:%1/backend").arg(m_server.serverPort());
}

void ScriptedBackend::answer(int status, const QByteArray& body)
{
    m_status = status;
    m_body = body;
}

void ScriptedBackend::serve(QTcpSocket* socket)
{
    // The lambda below holds just a pointer, so the buffer is freed when the socket is destroyed.
    auto* received = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, socket, [received] { delete received; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype headEnd = received->indexOf("\r\n\r\n");
        // A request may arrive in pieces; the bytes stay in the buffer for the next readyRead.
        if (headEnd < 0)
            return;
        const QByteArray head = received->left(headEnd);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (received->size() < headEnd + 4 + length)
            return;
        const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
        m_requests.append({requestLine.value(0), requestLine.value(1), received->mid(headEnd + 4, length)});
        received->clear();
        if (std::exchange(m_holdNext, false)) {
            // Status and body are copied when the request arrives, so a later answer() does not
            // change the held reply.
            m_held = [this, socket, status = m_status, body = m_body] { reply(socket, status, body); };
            return;
        }
        reply(socket, m_status, m_body);
    });
}

void ScriptedBackend::reply(QTcpSocket* socket, int status, const QByteArray& body)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status)
                  + " Scripted\r\nContent-Type: application/json\r\n"
                    "Connection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void ScriptedBackend::release()
{
    // The stored function is emptied before it runs, so a second release() does nothing.
    if (m_held)
        std::exchange(m_held, {})();
}
