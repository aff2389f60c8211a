#pragma once
// A backend that answers every request with the same scripted reply, for the cases kv-sim does not
// answer (a failure envelope with data, an envelope with "error" only, a transport error), and that
// records the path and body of each request.

#include <QByteArray>
#include <QList>
#include <QTcpServer>

#include <functional>

class ScriptedBackend : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query
        QByteArray body;
    };

    ScriptedBackend();
    QString base() const;  // "http://127.0.0.1:<port>/backend"
    void answer(int status, const QByteArray& body);
    // The next request is answered (with the reply set now) only when release() is called.
    void holdNext() { m_holdNext = true; }
    void release();
    QList<Request> requests() const { return m_requests; }
    void forget() { m_requests.clear(); }

private:
    void serve(QTcpSocket* socket);
    void reply(QTcpSocket* socket, int status, const QByteArray& body);

    QTcpServer m_server;
    int m_status = 200;
    QByteArray m_body = "{}";
    QList<Request> m_requests;
    bool m_holdNext = false;
    std::function<void()> m_held;
};
