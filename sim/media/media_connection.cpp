/*
 * Runs the protocol of one viewer socket, from JSON commands to binary video. Text messages enter
 * through onText, which demands authentication before it passes on stream requests and touches.
 * The first valid stream request creates the frame source and takes a fault for this connection;
 * encoded units then come back through onUnit, which decides whether to send, skip or damage them.
 * When the socket disconnects, finished tells the hub to remove the object.
 */
#include "media/media_connection.h"

#include "media/media_hub.h"
#include "media/touch_log.h"

#include <QJsonDocument>

namespace kvsim {

namespace {

// A client that reads slower than the stream comes: past this much unsent data, frames are skipped
// and the next one sent is an IDR, so the picture recovers without a backlog.
constexpr qint64 kMaxUnsentBytes = 4 << 20;

bool isTouch(const QString& action)
{
    return action == QLatin1String("touch/down") || action == QLatin1String("touch/move")
        || action == QLatin1String("touch/up");
}

}  // namespace

MediaConnection::MediaConnection(std::unique_ptr<QWebSocket> socket, QString sbid, int number, MediaHub& hub)
    : m_socket(std::move(socket))
    , m_sbid(std::move(sbid))
    , m_number(number)
    , m_hub(hub)
{
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &MediaConnection::onText);
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { emit finished(this); });
}

MediaConnection::~MediaConnection()
{
    // m_socket is destroyed after this body has run, together with the other members; a
    // disconnected signal from it then would reach an object already half torn down.
    m_socket->disconnect(this);
}

// The three standard keys are inserted last, so they replace entries of the same name in extra.
void MediaConnection::reply(const QString& action, int code, const QString& msg, QJsonObject extra)
{
    extra.insert(QStringLiteral("action"), action);
    extra.insert(QStringLiteral("code"), code);
    extra.insert(QStringLiteral("msg"), msg);
    m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(extra).toJson(QJsonDocument::Compact)));
}

void MediaConnection::refuse(const QString& action, int code, const QString& msg)
{
    // The JSON answer goes first, because nothing can be sent once the close has begun.
    reply(action, code, msg);
    m_socket->close(QWebSocketProtocol::CloseCodePolicyViolated, msg);
}

void MediaConnection::onText(const QString& text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject message = doc.object();
    const QString action = message.value(QLatin1String("action")).toString();
    const QJsonObject body = message.value(QLatin1String("body")).toObject();
    // Text that doesn't parse, a JSON array and an action that isn't a string all end here, since
    // each leaves action empty.
    if (!doc.isObject() || action.isEmpty()) {
        if (m_authenticated)
            reply(action, 400, QStringLiteral("message must be a JSON object with an action"));
        else
            refuse(action, 401, QStringLiteral("authenticate with websocket/connect first"));
        return;
    }
    // Checked before the authentication test below, as it is the one action an unauthenticated
    // client may send.
    if (action == QLatin1String("websocket/connect")) {
        authenticate(body);
        return;
    }
    if (!m_authenticated) {
        refuse(action, 401, QStringLiteral("authenticate with websocket/connect first"));
        return;
    }
    if (action == QLatin1String("screen/stream"))
        startStream(body);
    else if (isTouch(action))
        touch(action, body);
    else
        reply(action, 404, QStringLiteral("unknown action"));
}

void MediaConnection::authenticate(const QJsonObject& body)
{
    const QString token = body.value(QLatin1String("token")).toString();
    const QString action = QStringLiteral("websocket/connect");
    const Stream* stream = m_hub.state().streams.find(m_sbid);
    if (!stream) {
        refuse(action, 401, QStringLiteral("stream not started"));
        return;
    }
    // The empty check comes first, so a missing token is refused even if the stream's own token
    // were empty.
    if (token.isEmpty() || token != stream->token) {
        refuse(action, 401, QStringLiteral("token invalid"));
        return;
    }
    // Both fields must be set before the hub is called: it compares this token with those of the
    // device's other sockets to find the ones to close.
    m_authenticated = true;
    m_token = token;
    reply(action, 0, QStringLiteral("ok"), {{"w", kTouchSpaceWidth}, {"h", kTouchSpaceHeight}});
    m_hub.authenticated(this);
}

void MediaConnection::startStream(const QJsonObject& body)
{
    const QString action = QStringLiteral("screen/stream");
    QString error;
    // Parsed before any state changes, so a bad request leaves a running stream as it was.
    const std::optional<StreamParams> params = StreamParams::fromBody(body, &error);
    if (!params) {
        reply(action, 400, error);
        return;
    }
    m_params = *params;
    ++m_streamRequests;
    // Later requests reuse the source and keep the fault, and m_framesSent runs on. With dropAfter
    // 30 and 20 frames sent before a restart, the drop comes at the tenth frame after it.
    if (!m_source) {
        m_fault = m_hub.faults().take(m_sbid);
        m_source = std::make_unique<FrameSource>();
        connect(m_source.get(), &FrameSource::unitReady, this, &MediaConnection::onUnit);
        connect(m_source.get(), &FrameSource::failed, this,
                [this](const QString& why) { reply(QStringLiteral("screen/stream"), 500, why); });
        // Scenes pushed before the source existed were ignored by setScene, so the current one is
        // fetched here.
        m_source->setScene(m_hub.sceneOf(m_sbid));
    }
    // No "w"/"h" here: a viewer reads those as the device's touch space.
    reply(action, 0, QStringLiteral("ok"),
          {{"size", QStringLiteral("%1x%2").arg(m_params.width).arg(m_params.height)}});
    m_awaitKey = true;
    m_source->start(m_params);
}

void MediaConnection::touch(const QString& action, const QJsonObject& body)
{
    const QJsonValue x = body.value(QLatin1String("x"));
    const QJsonValue y = body.value(QLatin1String("y"));
    // Without this check a missing coordinate would read as 0 and be recorded as a touch at the
    // edge.
    if (!x.isDouble() || !y.isDouble()) {
        reply(action, 400, QStringLiteral("x and y must be numbers"));
        return;
    }
    m_hub.recordTouch(TouchRecord{0, m_sbid, via(), m_number, action, x.toInt(), y.toInt(),
                                  body.value(QLatin1String("finger")).toInt(), 0});
}

void MediaConnection::setScene(const ScreenScene& scene)
{
    if (m_source)
        m_source->setScene(scene);
}

void MediaConnection::takeOver()
{
    // Only starts the close; the hub drops the object later, through finished, so it can call this
    // while walking its list.
    m_socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("taken by another client"));
}

void MediaConnection::onUnit(const QByteArray& bytes, bool key, quint64 frame, StageTimes times)
{
    // A stalled connection keeps its socket open and discards units here, before they are counted
    // as sent or skipped.
    if (m_stalled || m_socket->state() != QAbstractSocket::ConnectedState || (m_awaitKey && !key))
        return;
    m_awaitKey = false;
    // The limit is 4 MiB. A skipped unit doesn't advance m_framesSent, so fault positions count
    // sent frames, not encoded ones.
    if (m_socket->bytesToWrite() > kMaxUnsentBytes) {
        ++m_framesSkipped;
        m_source->requestKeyFrame();
        return;
    }
    const quint64 n = m_framesSent + 1;
    // Stamped before the SEI is built, because the SEI is made from these times.
    times.sentUs = stageClockUs();
    QByteArray unit = withCaptureSei(bytes, times, frame);
    // Faults act on the finished unit, SEI included. With corruptAt 10 and count 3, frames 10, 11
    // and 12 are hit; a frame hit by both faults is corrupted first, then halved.
    if (m_fault && m_fault->hits(m_fault->corruptAt, n))
        unit = corruptUnit(unit);
    if (m_fault && m_fault->hits(m_fault->truncateAt, n))
        unit = truncateUnit(unit);
    m_socket->sendBinaryMessage(unit);
    m_framesSent = n;
    m_keyFrames += key ? 1 : 0;
    m_lastCaptureUs = times.captureUs;
    // Tested after the send, so dropAfter 30 lets the thirtieth frame out. The flush hands
    // buffered data to the system before abort discards the rest.
    if (m_fault && m_fault->dropAfter > 0 && quint64(m_fault->dropAfter) == n) {
        m_socket->flush();
        m_socket->abort();  // a dropped network, not a close handshake
        return;
    }
    if (m_fault && m_fault->stallAfter > 0 && quint64(m_fault->stallAfter) == n)
        m_stalled = true;
}

QJsonObject MediaConnection::toJson() const
{
    // Counters are cast to qint64 because QJsonValue has no unsigned 64-bit form. A connection
    // without a source reports null for its stream.
    return {{"connection", m_number},
            {"sbid", m_sbid},
            {"via", via()},
            {"authenticated", m_authenticated},
            {"stream", streaming() ? QJsonValue(m_params.toJson()) : QJsonValue()},
            {"streamRequests", m_streamRequests},
            {"framesSent", qint64(m_framesSent)},
            {"keyFrames", qint64(m_keyFrames)},
            {"framesSkipped", qint64(m_framesSkipped)},
            {"lastCaptureUs", m_lastCaptureUs},
            {"stalled", m_stalled},
            {"fault", m_fault ? QJsonValue(m_fault->toJson()) : QJsonValue()}};
}

}  // namespace kvsim
