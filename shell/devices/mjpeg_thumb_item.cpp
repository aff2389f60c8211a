#include "devices/mjpeg_thumb_item.h"

#include "devices/thumb_transport.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>

int MjpegThumbItem::activeStreams = 0;
QList<QPointer<MjpegThumbItem>> MjpegThumbItem::waitQueue;

namespace {

// Each delay is the step times the number of consecutive attempts, up to the maximum: network
// errors wait 1200 ms, 2400 ms and so on, and 15000 ms from the thirteenth.
constexpr int kAuthRetryStepMs = 5000;
constexpr int kAuthRetryMaxMs = 30000;
constexpr int kErrorRetryStepMs = 1200;
constexpr int kErrorRetryMaxMs = 15000;
constexpr int kCleanEndRetryMs = 600;
constexpr int kStallRetryStepMs = 400;
constexpr int kStallRetryMaxMs = 8000;

}  // namespace

MjpegThumbItem::MjpegThumbItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setRenderTarget(QQuickPaintedItem::FramebufferObject);
    setPerformanceHint(QQuickPaintedItem::FastFBOResizing, true);
    setAntialiasing(false);
    setOpaquePainting(false);
    setFillColor(Qt::transparent);
    reconnectTimer.setSingleShot(true);
    stallTimer.setSingleShot(true);
    stallTimer.setInterval(kStallMs);
    connect(&reconnectTimer, &QTimer::timeout, this, &MjpegThumbItem::startStream);
    connect(&stallTimer, &QTimer::timeout, this, &MjpegThumbItem::onStall);
}

MjpegThumbItem::~MjpegThumbItem()
{
    stopStream();
    releaseSlot();
}

// Created on first use and owned by the application object: every item's requests share its
// connections (over HTTP/2 all streams to the gateway share one), and its network thread ends with
// the application, before main returns, not while the process exits under it.
QNetworkAccessManager* MjpegThumbItem::sharedNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

void MjpegThumbItem::setUrl(const QString& url)
{
    if (url == m_url)
        return;
    m_url = url;
    // A new address starts again with the shortest delays.
    retryCount = 0;
    stallCount = 0;
    emit urlChanged();
    startStream();
}

void MjpegThumbItem::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    emit activeChanged();
    if (active) {
        startStream();
    } else {
        stopStream();
        releaseSlot();
    }
}

void MjpegThumbItem::setFillMode(int mode)
{
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    emit fillModeChanged();
    // No scaling here: painting notices that the scaled copy was made for another mode and makes
    // it anew from the full frame.
    update();
}

void MjpegThumbItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change != ItemVisibleHasChanged)
        return;
    itemVisible = value.boolValue;
    if (!itemVisible) {
        // A hidden tile gives up its slot as well as its stream, so that a waiting tile can use
        // it.
        stopStream();
        releaseSlot();
    } else if (m_active) {
        startStream();
    }
}

void MjpegThumbItem::startStream()
{
    // Also cancels a pending reconnect and drops the old reply, so a tile never has two requests
    // running.
    stopStream();
    if (!wantsStream()) {
        releaseSlot();
        return;
    }
    if (!holdsSlot) {
        if (activeStreams >= kSlotLimit) {
            // A tile that is already waiting keeps its place in the queue.
            if (!waitQueue.contains(this))
                waitQueue.append(this);
            return;
        }
        ++activeStreams;
        holdsSlot = true;
    }
    const QUrl target(m_url, QUrl::TolerantMode);
    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Connection", "keep-alive");
    request.setRawHeader("Accept", "*/*");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // The gateway speaks HTTP/2 so that one connection carries every tile's stream (over HTTP/1.1 a
    // host gets six connections, fewer than the streams that run at once).
    chooseThumbTransport(request);
    reply = sharedNetwork()->get(request);
    connect(reply, &QNetworkReply::readyRead, this, &MjpegThumbItem::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &MjpegThumbItem::onFinished);
    stallTimer.start();
}

void MjpegThumbItem::releaseSlot()
{
    // The tile leaves the queue even if it holds no slot; otherwise a later release could start a
    // stream it no longer wants.
    waitQueue.removeIf([this](const QPointer<MjpegThumbItem>& waiting) { return !waiting || waiting == this; });
    if (!holdsSlot)
        return;
    holdsSlot = false;
    --activeStreams;
    while (!waitQueue.isEmpty()) {
        const QPointer<MjpegThumbItem> next = waitQueue.takeFirst();
        if (!next)
            continue;
        // The slot is booked for the next tile before it starts, so its start skips the limit
        // check. If that tile no longer wants a stream, its start releases the slot again, which
        // passes it further down the queue.
        ++activeStreams;
        next->holdsSlot = true;
        next->startStream();
        break;
    }
}

void MjpegThumbItem::dropReply()
{
    if (reply) {
        // Disconnected first because abort() emits finished, which would otherwise run onFinished
        // and schedule a reconnect for a stream dropped on purpose.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        reply = nullptr;
    }
    // Half a frame of the old stream must not be joined to the first bytes of the next.
    parser.reset();
}

void MjpegThumbItem::stopStream()
{
    reconnectTimer.stop();
    stallTimer.stop();
    dropReply();
}

void MjpegThumbItem::onReadyRead()
{
    if (!reply)
        return;
    // Frames are decoded while cutting, shown afterwards: showing emits signals whose handlers may
    // restart the stream, which must not happen under the parser's feet.
    QImage newest;
    // If one read completes several frames, the last one decoded wins. The filter lets the parser
    // pass over parts announced by length while no frame is due.
    parser.feed(
        reply->readAll(),
        [this, &newest](QByteArrayView jpeg) {
            QImage image = decodeFrame(jpeg);
            if (!image.isNull())
                newest = std::move(image);
        },
        [this] { return frameDue(); });
    if (!newest.isNull())
        showFrame(std::move(newest));
}

QImage MjpegThumbItem::decodeFrame(QByteArrayView jpeg)
{
    // Asked again here because frames cut by their JPEG markers never pass the parser's filter.
    if (!frameDue())
        return {};
    QImage image;
    if (!image.loadFromData(jpeg, "JPEG") || image.isNull())
        return {};
    // Started only after a successful decode, so a broken frame does not restart the clock.
    decodeClock.start();
    return image;
}

void MjpegThumbItem::showFrame(QImage image)
{
    const bool first = frame.isNull();
    frame = std::move(image);
    m_tileFrame = scaleToTile(frame, size(), m_fillMode, devicePixelRatio());
    retryCount = 0;
    stallCount = 0;
    // Only a shown frame restarts the stall timer; bytes that yield no picture do not. This comes
    // before the signal, so a handler that stops the stream leaves the timer stopped.
    stallTimer.start();
    if (first)
        emit hasFrameChanged();
    update();
}

void MjpegThumbItem::onFinished()
{
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (error != QNetworkReply::NoError)
        checkPriorKnowledge(reply);
    reply->deleteLater();
    reply = nullptr;
    parser.reset();
    stallTimer.stop();
    if (!wantsStream())
        return;
    int delay = 0;
    // Tested before the general error, since Qt reports these statuses as errors too. Both
    // branches share one counter: a 401 after two network errors waits 5000 * 3 = 15000 ms.
    if (status == 401 || status == 403) {
        delay = std::min(kAuthRetryStepMs * (retryCount + 1), kAuthRetryMaxMs);
        ++retryCount;
    } else if (error != QNetworkReply::NoError && error != QNetworkReply::OperationCanceledError) {
        delay = std::min(kErrorRetryStepMs * (retryCount + 1), kErrorRetryMaxMs);
        ++retryCount;
    } else {
        // A clean or cancelled end is no failure: the count restarts, and the short delay is used
        // without the reconnect floor.
        retryCount = 0;
        reconnectTimer.start(kCleanEndRetryMs);
        return;
    }
    scheduleReconnect(delay);
}

void MjpegThumbItem::scheduleReconnect(int ms)
{
    reconnectTimer.stop();
    reconnectTimer.start(std::max(ms, kReconnectFloorMs));
}

void MjpegThumbItem::onStall()
{
    if (!wantsStream() || !reply)
        return;
    ++stallCount;
    // Needs the reply, so it comes before the drop.
    checkPriorKnowledge(reply);
    dropReply();
    // Grows by 400 ms per stall without a frame in between, to 8000 ms from the twentieth, and is
    // then raised to the floor if it lies below.
    scheduleReconnect(std::min(kStallRetryStepMs * stallCount, kStallRetryMaxMs));
}

qreal MjpegThumbItem::devicePixelRatio() const
{
    return window() ? window()->effectiveDevicePixelRatio() : 1.0;
}

// The frame was scaled when it was decoded; only a new size, fill mode or screen scales it again.
void MjpegThumbItem::paint(QPainter* painter)
{
    if (frame.isNull() || width() <= 0 || height() <= 0)
        return;
    if (!m_tileFrame.madeFor(size(), m_fillMode, devicePixelRatio()))
        m_tileFrame = scaleToTile(frame, size(), m_fillMode, devicePixelRatio());
    painter->drawImage(m_tileFrame.at, m_tileFrame.image);
}
