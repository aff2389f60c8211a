#pragma once
// One HTTP/2 connection in clear text with prior knowledge (h2c), driven by libnghttp2 over a Qt
// socket: many long picture streams share it. Requests reach the handler once their headers (and
// any body, which is ignored) are in; framing and flow control are nghttp2's.

#include "thumbs/http_exchange.h"

#include <QPointer>

#include <functional>
#include <map>

struct nghttp2_session;
class QTcpSocket;

namespace kvsim {

class H2Connection;

// An answer on one HTTP/2 stream; its data goes out as the client's flow-control window allows.
class H2Response : public HttpResponse {
    Q_OBJECT
public:
    void begin(int status, const HttpHeaders& headers) override;
    void write(const QByteArray& data) override;
    void finish() override;
    qsizetype pending() const override { return m_pending.size() - m_sent; }

private:
    friend class H2Connection;
    H2Response(H2Connection* connection, int streamId);
    long readInto(unsigned char* buffer, unsigned long length, unsigned* flags);

    QPointer<H2Connection> m_connection;
    int m_streamId;
    bool m_begun = false;
    bool m_finished = false;
    QByteArray m_pending;
    qsizetype m_sent = 0;
};

class H2Connection : public QObject {
    Q_OBJECT
public:
    // Takes the socket; ends by deleting itself (and the socket) when the connection is over. A request
    // that arrives while speaksHttp2 says no closes the connection unanswered, as a gateway restarted
    // without HTTP/2 would.
    H2Connection(QTcpSocket* socket, HttpHandler handler, std::function<bool()> speaksHttp2, QObject* parent = nullptr);
    ~H2Connection() override;

private:
    friend class H2Response;
    struct Incoming {
        HttpRequestHead request;
        H2Response* response = nullptr;
    };

    void onReadyRead();
    void flush();
    void close();
    void submit(H2Response* response, int status, const HttpHeaders& headers);
    void resume(int streamId);

    struct Callbacks;  // nghttp2's callbacks, which reach the members below

    QTcpSocket* m_socket;
    HttpHandler m_handler;
    std::function<bool()> m_speaksHttp2;
    nghttp2_session* m_session = nullptr;
    std::map<int, Incoming> m_streams;
    bool m_flushing = false;
    bool m_closed = false;
};

}  // namespace kvsim
