/*
 * Fetches thumbnail streams and cuts them into JPEG parts, decoding some to count them. Arriving
 * bytes collect in a per-stream buffer, and the cutting loop takes out complete parts until more
 * data is needed. Starting again first drops the earlier streams.
 */
#include "bare_receiver.h"

#include "devices/mjpeg_thumb_item.h"
#include "devices/thumb_transport.h"

#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr QByteArrayView kLengthHeader("Content-Length:");
constexpr QByteArrayView kBlankLine("\r\n\r\n");

}  // namespace

void BareThumbReceiver::start(const QList<QUrl>& urls)
{
    stop();
    for (const QUrl& url : urls) {
        QNetworkRequest request(url);
        chooseThumbTransport(request);
        auto stream = std::make_unique<Stream>();
        stream->reply = m_network.get(request);
        // The heap object keeps its address when the vector grows, so the lambda's pointer holds
        // until the streams are cleared.
        Stream* const raw = stream.get();
        connect(raw->reply, &QNetworkReply::readyRead, this, [this, raw] { onReadyRead(raw); });
        m_streams.push_back(std::move(stream));
    }
}

void BareThumbReceiver::stop()
{
    for (const auto& stream : m_streams) {
        if (stream->reply) {
            // Disconnected before the abort, so no late signal reaches a Stream about to be freed.
            stream->reply->disconnect(this);
            stream->reply->abort();
            stream->reply->deleteLater();
        }
    }
    m_streams.clear();
}

void BareThumbReceiver::onReadyRead(Stream* stream)
{
    stream->buffer.append(stream->reply->readAll());
    cut(stream);
}

// The plain way: every byte into the buffer, each part taken out whole once its length has arrived.
void BareThumbReceiver::cut(Stream* stream)
{
    QByteArray& buffer = stream->buffer;
    for (;;) {
        // A negative length means the next part's headers are still awaited.
        if (stream->partLength < 0) {
            const qsizetype header = buffer.indexOf(kLengthHeader);
            const qsizetype blank = header < 0 ? -1 : buffer.indexOf(kBlankLine, header);
            if (blank < 0)
                return;
            const qsizetype valueAt = header + kLengthHeader.size();
            stream->partLength =
                buffer.sliced(valueAt, buffer.indexOf("\r\n", valueAt) - valueAt).trimmed().toLongLong();
            // With "Content-Length: 5" at offset 0, the blank line is at 17, so 21 bytes go and
            // the body comes first.
            buffer.remove(0, blank + kBlankLine.size());
        }
        if (buffer.size() < stream->partLength)
            return;
        if (!stream->decodeClock.isValid() || stream->decodeClock.elapsed() >= MjpegThumbItem::kDecodeIntervalMs) {
            QImage image;
            if (image.loadFromData(QByteArrayView(buffer).first(stream->partLength), "JPEG")) {
                // Restarted only after a successful decode, so a failed part doesn't delay the
                // next attempt.
                stream->decodeClock.start();
                ++m_decoded;
            }
        }
        buffer.remove(0, stream->partLength);
        stream->partLength = -1;
    }
}
