#include "scripted_backend.h"

#include <QTcpSocket>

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
    auto* received = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, socket, [received] { delete received; });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype headEnd = received->indexOf("\r\n\r\n");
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
        socket->write("HTTP/1.1 " + QByteArray::number(m_status) + " Scripted\r\nContent-Type: application/json\r\n"
                      "Connection: close\r\nContent-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
        socket->disconnectFromHost();
    });
}
