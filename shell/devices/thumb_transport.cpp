/*
 * Picks the HTTP version for thumbnail requests and learns which clear-text hosts refuse HTTP/2.
 * chooseThumbTransport sets the attributes before a request is sent; checkPriorKnowledge looks at
 * the reply afterwards and, when no response came, probes the host over a raw socket. A refusal
 * puts the host in http1Hosts, which later calls of chooseThumbTransport read. The sets have no
 * lock, so all of this must stay on one thread.
 */
#include "devices/thumb_transport.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kProbeTimeoutMs = 3000;
constexpr char kHttp2Preface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
// An empty SETTINGS frame: length 0, type 4, no flags, stream 0.
constexpr char kEmptySettings[] = {0, 0, 0, 4, 0, 0, 0, 0, 0};
// Three bytes of length, one of type, one of flags and four of stream id; the type is therefore at
// index 3.
constexpr int kFrameHeaderSize = 9;
constexpr char kSettingsType = 4;

QSet<QString>& http1Hosts()
{
    static QSet<QString> hosts;
    return hosts;
}

QSet<QString>& probingHosts()
{
    static QSet<QString> hosts;
    return hosts;
}

QString hostKey(const QUrl& url)
{
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(80));
}

void settleProbe(QTcpSocket* socket, const QString& key, bool refused, const QString& why)
{
    // Several signals and the timer can end the same probe; the first one removes the key and the
    // others stop here.
    if (!probingHosts().remove(key))
        return;
    // Disconnected first, because abort() can emit disconnected and re-enter the handlers.
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
    if (!refused || http1Hosts().contains(key))
        return;
    http1Hosts().insert(key);
    qWarning().noquote() << "thumbnail host" << key
                         << "does not speak HTTP/2 with prior knowledge (" + why
            + "); its streams use HTTP/1.1 from now on";
}

// The server's first bytes decide: a SETTINGS frame is HTTP/2, anything else (an HTTP/1.x status
// line above all) or a close before any byte is a refusal. A connection that fails or an answer that
// never comes decides nothing.
void probe(const QUrl& url)
{
    const QString key = hostKey(url);
    if (http1Hosts().contains(key) || probingHosts().contains(key))
        return;
    probingHosts().insert(key);
    // Has no parent; settleProbe deletes it, and the timeout below sees to it that a silent host
    // gets there too.
    auto* socket = new QTcpSocket;
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket] {
        // The preface goes without its terminating NUL, which would corrupt the frame that
        // follows.
        socket->write(kHttp2Preface, sizeof kHttp2Preface - 1);
        socket->write(kEmptySettings, sizeof kEmptySettings);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, key] {
        // A short first packet is left in the buffer until the full header has arrived.
        if (socket->bytesAvailable() < kFrameHeaderSize)
            return;
        const QByteArray head = socket->peek(kFrameHeaderSize);
        // An answer starting "HTTP/1.1" has 'P' at this index, not 4, and so counts as a refusal.
        const bool http2 = head.at(3) == kSettingsType;
        settleProbe(socket, key, !http2, QString::fromLatin1(head.left(8).toPercentEncoding(" /.")));
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, key] {
        settleProbe(socket, key, socket->bytesAvailable() < kFrameHeaderSize,
                    QStringLiteral("closed before an answer"));
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket, key](QAbstractSocket::SocketError error) {
        // A close by the server is left to the disconnected handler, which treats it as a refusal.
        // Other errors leave the host undecided, so it can be probed again.
        if (error != QAbstractSocket::RemoteHostClosedError)
            settleProbe(socket, key, false, {});
    });
    QTimer::singleShot(kProbeTimeoutMs, socket, [socket, key] { settleProbe(socket, key, false, {}); });
    socket->connectToHost(url.host(), quint16(url.port(80)));
}

}  // namespace

void chooseThumbTransport(QNetworkRequest& request)
{
    const QUrl url = request.url();
    // Over TLS the protocol is negotiated; in clear there is no negotiation, so HTTP/2 needs prior knowledge.
    if (url.scheme() != QLatin1String("http")) {
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
        return;
    }
    const bool http2 = !http1Hosts().contains(hostKey(url));
    request.setAttribute(QNetworkRequest::Http2DirectAttribute, http2);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, http2);
}

void checkPriorKnowledge(QNetworkReply* reply)
{
    const QNetworkRequest request = reply->request();
    if (request.url().scheme() != QLatin1String("http")
        || !request.attribute(QNetworkRequest::Http2DirectAttribute).toBool())
        return;
    // A status code means the server did answer, so there is nothing to find out.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    probe(request.url());
}
