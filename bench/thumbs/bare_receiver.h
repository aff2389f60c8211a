#pragma once
// The bare peer of the thumbnail wall: the same signed streams fetched over HTTP/2 through one
// QNetworkAccessManager as the shell's tiles do, each cut by its parts' "Content-Length" and decoded
// with QImage at the tiles' rate (the first part due, then at most one every 500 ms), with no item,
// no painting and no scene. Counts the frames it decodes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <vector>

class QNetworkReply;

class BareThumbReceiver : public QObject {
public:
    void start(const QList<QUrl>& urls);
    void stop();

    qint64 decoded() const { return m_decoded; }
    void resetCount() { m_decoded = 0; }

private:
    struct Stream {
        QPointer<QNetworkReply> reply;
        QByteArray buffer;
        qint64 partLength = -1;
        QElapsedTimer decodeClock;
    };

    void onReadyRead(Stream* stream);
    void cut(Stream* stream);

    QNetworkAccessManager m_network;
    std::vector<std::unique_ptr<Stream>> m_streams;
    qint64 m_decoded = 0;
};
