/*
 * Serves device screens as JPEG pictures, either one still per request or an endless multipart
 * stream. A request passes checks of path, method, size and signature in that order, and the first
 * that fails decides the status. Stills are drawn per request, while one timer feeds all open
 * streams and runs only as long as there are some. Settings, signer, counters and held replies
 * live in the shared SimState and are read at the time of use, so a changed setting also affects
 * streams already open.
 */
#include "thumbs/thumb_gateway.h"

#include "thumbs/still_faults.h"
#include "thumbs/thumb_picture.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

namespace kvsim {

namespace {

// Used both in the stream's content type and in front of each part; the two must agree or clients
// cannot split the stream.
constexpr char kBoundary[] = "kvthumb";
constexpr int kMinStillWidth = 16;
constexpr int kMaxStillWidth = 2000;
// A client that lets this much pile up unread gets no new parts until it catches up: a camera sends
// its newest picture, never a backlog.
constexpr qsizetype kBacklogLimit = 256 * 1024;

const HttpHeaders kNoStore{{"cache-control", "no-store"}};

void refuse(HttpResponse* response, int status, const QString& text)
{
    response->respond(status, {{"content-type", "text/plain; charset=utf-8"}}, text.toUtf8());
}

QByteArray partHeader(qsizetype length)
{
    return QByteArray("--") + kBoundary
        + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
}

// Bytes without 0xFF, so they never hold a JPEG marker.
QByteArray garbage(int n, quint64 seed)
{
    // The loop fills every byte, and a remainder by 255 is at most 254 (0xFE). The seed makes
    // successive blocks differ.
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char((seed * 131 + quint64(i) * 37 + 11) % 255);
    return bytes;
}

// The malformed blocks a faulty gateway sends between good parts, in turn: a length that is no
// number, a zero length, a length over any part's limit, and loose bytes without any header.
QByteArray malformedBlock(quint64 n)
{
    const QByteArray head = QByteArray("--") + kBoundary + "\r\nContent-Type: image/jpeg\r\n";
    // Callers count blocks from 1, so a stream meets the zero length first and "abc" fourth. The
    // loose bytes end without a line break, so the next boundary follows them directly.
    switch (n % 4) {
    case 0:
        return head + "Content-Length: abc\r\n\r\n" + garbage(600, n) + "\r\n";
    case 1:
        return head + "Content-Length: 0\r\n\r\n\r\n";
    case 2:
        return head + "Content-Length: 99999999\r\n\r\n" + garbage(600, n) + "\r\n";
    default:
        return garbage(900, n);
    }
}

}  // namespace

ThumbGateway::ThumbGateway(SimState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_server([this](const HttpRequestHead& r, HttpResponse* w) { handle(r, w); },
               [this] { return !m_state.thumbs.settings.http1Only; })
{
    m_tick.setTimerType(Qt::PreciseTimer);
    // Whole milliseconds: 30 fps gives 33 ms. fps must not be 0, here or in tick. The timer is
    // only set up here; the first stream starts it.
    m_tick.setInterval(1000 / m_state.thumbs.settings.fps);
    connect(&m_tick, &QTimer::timeout, this, &ThumbGateway::tick);
}

bool ThumbGateway::listenLoopback(quint16 port, QString* error)
{
    if (!m_server.listenLoopback(port, error))
        return false;
    // Read back from the server because port 0 lets it choose. On failure the stored port stays as
    // it was.
    m_state.thumbs.port = m_server.port();
    return true;
}

void ThumbGateway::handle(const HttpRequestHead& request, HttpResponse* response)
{
    // The target holds only path and query, so a scheme and host go in front for QUrl to parse.
    // "/stream/123?exp=1" yields the segments "stream" and "123"; a trailing slash changes
    // nothing, as empty segments are dropped.
    const QUrl url(QStringLiteral("http://gateway") + QString::fromLatin1(request.target));
    const QStringList segments = url.path().split(u'/', Qt::SkipEmptyParts);
    const bool still = segments.size() == 2 && segments.at(0) == QLatin1String("phone-snapshot");
    const bool stream = segments.size() == 2 && segments.at(0) == QLatin1String("stream");
    // Not recorded, unlike the later refusals: such a path names no device to record it under.
    if (!still && !stream) {
        refuse(response, 404, QStringLiteral("no such picture"));
        return;
    }
    const QString sbid = segments.at(1);
    const QString kind = still ? QStringLiteral("still") : QStringLiteral("stream");
    if (request.method != QLatin1String("GET")) {
        refuse(response, 405, QStringLiteral("GET only"));
        m_state.thumbs.recordServed(sbid, kind, 405);
        return;
    }
    const QUrlQuery query(url);
    QString sizeItem;
    QSize size;
    bool ok = false;
    // scale wins when both items are present. With neither, ok stays false and the request ends in
    // 400. sizeItem is rebuilt from the parsed number and is the text the signature is checked
    // against, so the size drawn is the size that was signed.
    if (query.hasQueryItem(QStringLiteral("scale"))) {
        const int scale = query.queryItemValue(QStringLiteral("scale")).toInt(&ok);
        ok = ok && scale >= 1 && scale <= 100;
        sizeItem = QStringLiteral("scale=%1").arg(scale);
        size = thumbSizeForScale(scale);
    } else if (query.hasQueryItem(QStringLiteral("w"))) {
        const int width = query.queryItemValue(QStringLiteral("w")).toInt(&ok);
        ok = ok && width >= kMinStillWidth && width <= kMaxStillWidth;
        sizeItem = QStringLiteral("w=%1").arg(width);
        size = thumbSizeForWidth(width);
    }
    if (!ok) {
        refuse(response, 400, QStringLiteral("scale or w missing or out of range"));
        m_state.thumbs.recordServed(sbid, kind, 400);
        return;
    }
    const auto verdict =
        m_state.thumbs.signer.check(sbid, sizeItem, query.queryItemValue(QStringLiteral("exp")),
                                    query.queryItemValue(QStringLiteral("sig")), QDateTime::currentSecsSinceEpoch());
    if (verdict != ThumbSigner::Verdict::Valid) {
        // Only an expired signature gives 401, which tells the client that a new address will
        // help; any other failure gives 403.
        const int status = verdict == ThumbSigner::Verdict::Expired ? 401 : 403;
        refuse(response, status, status == 401 ? QStringLiteral("signature expired") : QStringLiteral("bad signature"));
        m_state.thumbs.recordServed(sbid, kind, status);
        return;
    }
    // The signature has been checked by now, so it may expire while the still is held. Streams are
    // not held.
    if (still && m_state.thumbs.settings.holdStills) {
        // Drawn when released, as a backend that was slow to answer would.
        m_state.held.hold(QStringLiteral("phone-snapshot"),
                          [this, sbid, size, guard = QPointer<HttpResponse>(response)] {
                              // The client may leave before the release; the pointer is then null,
                              // and the still is neither drawn nor recorded.
                              if (guard)
                                  answerStill(sbid, size, guard);
                          });
        return;
    }
    if (still) {
        answerStill(sbid, size, response);
        return;
    }
    // Stills are recorded in answerStill instead, because a still fault can turn them into a 404.
    m_state.thumbs.recordServed(sbid, kind, 200);
    openStream(sbid, size, response);
}

void ThumbGateway::answerStill(const QString& sbid, QSize size, HttpResponse* response)
{
    const ThumbSettings& settings = m_state.thumbs.settings;
    const QString kind = QStringLiteral("still");
    if (settings.stillFault == QLatin1String("missing")) {
        refuse(response, 404, QStringLiteral("no picture of this device"));
        m_state.thumbs.recordServed(sbid, kind, 404);
        return;
    }
    m_state.thumbs.recordServed(sbid, kind, 200);
    HttpHeaders headers = kNoStore;
    headers.append({QByteArray("content-type"), QByteArray("image/jpeg")});
    // Staff may sign a device under maintenance, but its screen is not shown to anyone.
    const Device* device = m_state.fleet.find(sbid);
    // A mark from the settings applies to every device and goes before maintenance. A device the
    // fleet does not know gets no mark of its own.
    const QString mark = !settings.placeholderMark.isEmpty() ? settings.placeholderMark
        : device && underMaintenance(*device)                ? QStringLiteral("placeholder")
                                                             : QString();
    // Answered with 200 like a real picture, so only this header tells them apart. It also comes
    // before the still faults: with "short" set, a device under maintenance still gets the
    // placeholder.
    if (!mark.isEmpty()) {
        headers.append({QByteArray("x-snapshot-status"), mark.toLatin1()});
        response->respond(200, headers, placeholderJpeg(size));
        return;
    }
    // Drawn for this request, not taken from the streams' tick: a still shows the screen as it is now.
    const QByteArray body = settings.stillFault.isEmpty()
        ? thumbJpeg(sbid, m_state.screens.of(sbid), size, m_frame, QDateTime::currentDateTime())
        : faultyStill(settings.stillFault);
    response->respond(200, headers, body);
}

void ThumbGateway::openStream(const QString& sbid, QSize size, HttpResponse* response)
{
    HttpHeaders headers = kNoStore;
    headers.append({QByteArray("content-type"), QByteArray("multipart/x-mixed-replace; boundary=") + kBoundary});
    response->begin(200, headers);
    ++m_state.thumbs.openStreams[sbid];
    // The response is destroyed when its exchange ends, whichever side ended it, so the count
    // drops exactly once per stream. Entries are removed at zero, leaving only devices with an
    // open stream.
    connect(response, &QObject::destroyed, this, [this, sbid] {
        if (--m_state.thumbs.openStreams[sbid] <= 0)
            m_state.thumbs.openStreams.remove(sbid);
    });
    m_live.push_back(LiveStream{response, sbid, size, 0});
    // The first picture goes out at once instead of waiting for a tick. The timer starts
    // afterwards, so a first stream gets a freshly drawn picture.
    sendPart(m_live.back(), picture(sbid, size));
    if (!m_tick.isActive())
        m_tick.start();
}

void ThumbGateway::sendPart(LiveStream& stream, const QByteArray& jpeg)
{
    const ThumbSettings& settings = m_state.thumbs.settings;
    // A negative stallAfter turns this off. With 3, parts 1 to 3 go out and then the stream stays
    // open but silent; with 0 nothing is ever sent.
    if (settings.stallAfter >= 0 && stream.parts >= quint64(settings.stallAfter))
        return;
    // The picture is dropped, not queued, and does not count as a part. The check comes before the
    // write, so the backlog can pass the limit by one write.
    if (stream.response->pending() > kBacklogLimit)
        return;
    ++stream.parts;
    QByteArray bytes;
    // With malformedEvery at 5, parts 5 and 10 are preceded by blocks 1 and 2; the good part
    // follows in each case.
    if (settings.malformedEvery > 0 && stream.parts % quint64(settings.malformedEvery) == 0)
        bytes += malformedBlock(stream.parts / quint64(settings.malformedEvery));
    // The closing line break is not counted in Content-Length.
    bytes += partHeader(jpeg.size()) + jpeg + "\r\n";
    stream.response->write(bytes);
}

void ThumbGateway::tick()
{
    ++m_frame;
    m_frameCache.clear();
    // Must come before the sending loop, as sendPart uses the response without testing it.
    std::erase_if(m_live, [](const LiveStream& s) { return !s.response; });
    if (m_live.empty()) {
        m_tick.stop();
        return;
    }
    // Set again on each tick so that a changed fps takes hold while streams are running.
    m_tick.setInterval(1000 / m_state.thumbs.settings.fps);
    for (LiveStream& stream : m_live)
        sendPart(stream, picture(stream.sbid, stream.size));
}

QByteArray ThumbGateway::picture(const QString& sbid, QSize size)
{
    // Only a running tick renews the cache; without one every picture is drawn afresh.
    if (!m_tick.isActive())
        m_frameCache.clear();
    // Size is part of the key, as in "123|180x320", so streams of one device at one size share a
    // single encoding per tick. A stream opened between ticks can reuse that picture too.
    const QString key = QStringLiteral("%1|%2x%3").arg(sbid).arg(size.width()).arg(size.height());
    auto it = m_frameCache.find(key);
    if (it == m_frameCache.end())
        it = m_frameCache.insert(
            key, thumbJpeg(sbid, m_state.screens.of(sbid), size, m_frame, QDateTime::currentDateTime()));
    return *it;
}

}  // namespace kvsim
