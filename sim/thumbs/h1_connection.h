#pragma once
// HTTP/1.1 on the gateway's port, for clients that do not speak HTTP/2 (the shell's QML image
// loader fetches stills this way): one request per connection, answered with "Connection: close"
// and a body that ends when the connection does, so a stream runs until either side closes.

#include "thumbs/http_exchange.h"

class QTcpSocket;

namespace kvsim {

class H1Response : public HttpResponse {
    Q_OBJECT
public:
    H1Response(QTcpSocket* socket, QObject* parent)
        : HttpResponse(parent)
        , m_socket(socket)
    {
    }

    void begin(int status, const HttpHeaders& headers) override;
    void write(const QByteArray& data) override;
    void finish() override;
    qsizetype pending() const override;

private:
    QTcpSocket* m_socket;
    bool m_begun = false;
    bool m_finished = false;
};

class H1Connection : public QObject {
    Q_OBJECT
public:
    // Takes the socket; deletes itself (with the socket and the response) once the socket closes.
    H1Connection(QTcpSocket* socket, HttpHandler handler, QObject* parent = nullptr);

private:
    void onReadyRead();
    void end();

    QTcpSocket* m_socket;
    HttpHandler m_handler;
    QByteArray m_head;
    bool m_answered = false;
};

}  // namespace kvsim
