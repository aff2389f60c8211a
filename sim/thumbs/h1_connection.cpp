/*
 * Serves one HTTP/1.1 request per connection. Bytes are gathered until the blank line that ends
 * the head, the request line is checked, and the handler gets method and target along with a
 * response object. That object sends the head once, then the body, and closes the socket when
 * finished.
 */
#include "thumbs/h1_connection.h"

#include <QTcpSocket>

namespace kvsim {

namespace {

constexpr qsizetype kMaxHead = 16 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Status";
    }
}

}  // namespace

void H1Response::begin(int status, const HttpHeaders& headers)
{
    // A second head would land in the middle of the body, so later calls are ignored.
    if (m_begun)
        return;
    m_begun = true;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& h : headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "connection: close\r\n\r\n";
    m_socket->write(head);
}

void H1Response::write(const QByteArray& data)
{
    // Data before begin() or after finish() is dropped.
    if (m_begun && !m_finished)
        m_socket->write(data);
}

void H1Response::finish()
{
    // Without begin() this does nothing and the socket stays open.
    if (!m_begun || m_finished)
        return;
    m_finished = true;
    m_socket->disconnectFromHost();  // once what is buffered has gone
}

qsizetype H1Response::pending() const
{
    return m_socket->bytesToWrite();
}

H1Connection::H1Connection(QTcpSocket* socket, HttpHandler handler, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
{
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &H1Connection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &H1Connection::end);
    // The gateway only peeked at these bytes, and readyRead does not fire again for data already
    // buffered. The handler may therefore run inside this constructor.
    onReadyRead();  // bytes that came with the connection
}

void H1Connection::onReadyRead()
{
    if (m_answered) {
        m_socket->readAll();  // one request per connection; anything after it is not read
        return;
    }
    m_head += m_socket->readAll();
    const qsizetype headEnd = m_head.indexOf("\r\n\r\n");
    // An unfinished head may grow to 16384 bytes; beyond that it falls through with headEnd below
    // 0 and gets a 400.
    if (headEnd < 0 && m_head.size() <= kMaxHead)
        return;
    // Set before the handler runs, so that later bytes cannot start a second request.
    m_answered = true;
    auto* response = new H1Response(m_socket, this);
    // Exactly three parts are needed: "GET /a HTTP/1.1" passes, while "GET /a", a doubled space or
    // the HTTP/2 preface's "PRI * HTTP/2.0" gets a 400.
    const QList<QByteArray> requestLine = m_head.left(m_head.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || requestLine.size() != 3 || !requestLine.at(1).startsWith('/')
        || !requestLine.at(2).startsWith("HTTP/1.")) {
        response->respond(400, {{"content-type", "text/plain"}}, "bad request");
        return;
    }
    m_handler(HttpRequestHead{QString::fromLatin1(requestLine.at(0)), requestLine.at(1)}, response);
}

void H1Connection::end()
{
    // Deletion is deferred because this runs inside the socket's own signal, and the socket, as a
    // child, is destroyed along with this object.
    m_socket->disconnect(this);
    deleteLater();
}

}  // namespace kvsim
