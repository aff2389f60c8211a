#pragma once
// One request and its answer as the gateway's handler sees them, whichever protocol carried them
// (HTTP/2 with prior knowledge, or HTTP/1.1).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

namespace kvsim {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;  // names in lower case

struct HttpRequestHead {
    QString method;
    QByteArray target;  // path and query as sent: "/stream/123?exp=..."
};

// The answer to one request: whole (respond), or streamed (begin, then write as data comes, finish).
// It lives until its exchange is over (answered, or the client gone); a handler that keeps it for
// later holds a QPointer.
class HttpResponse : public QObject {
    Q_OBJECT
public:
    explicit HttpResponse(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    virtual void begin(int status, const HttpHeaders& headers) = 0;
    virtual void write(const QByteArray& data) = 0;
    virtual void finish() = 0;
    // Bytes written but not yet on their way (the client reads slowly or its window is shut).
    virtual qsizetype pending() const = 0;

    void respond(int status, const HttpHeaders& headers, const QByteArray& body)
    {
        begin(status, headers);
        write(body);
        finish();
    }
};

using HttpHandler = std::function<void(const HttpRequestHead&, HttpResponse*)>;

}  // namespace kvsim
