#pragma once
// Cuts a received MJPEG byte stream into JPEG frames: by the "Content-Length" of each part where the
// parts announce one (boundary lines and other part headers are skipped unread), else by the JPEG
// start and end markers. Whatever arrives, the bytes held stay bounded, and no byte is searched twice
// for the same thing: the cost of a received piece does not grow with what is already buffered.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class MjpegParser {
public:
    static constexpr qint64 kMaxPartLength = 8 * 1024 * 1024;
    static constexpr qsizetype kBufferCap = 2 * 1024 * 1024;  // unannounced bytes held at most ...
    static constexpr qsizetype kBufferKeep = 256 * 1024;  // ... cut to their last part
    static constexpr qsizetype kMarkerlessCap = 512 * 1024;  // bytes without a JPEG start marker ...
    static constexpr qsizetype kMarkerlessKeep = 64 * 1024;  // ... cut to their last part

    using FrameSink = std::function<void(QByteArrayView jpeg)>;

    // Takes the next received bytes and hands every frame they complete to sink, oldest first. The
    // view is valid only during the call.
    void feed(QByteArrayView bytes, const FrameSink& sink);
    void reset();

    qsizetype bufferedBytes() const { return m_buffer.size() - m_start; }
    bool partOpen() const { return m_partLength >= 0; }

private:
    // The searches the cutting makes, each remembered where it last found nothing.
    enum Search { LengthHeader, LineEnd, BlankLine, StartMarker, EndMarker, SearchCount };
    struct Scanned {
        qsizetype from = -1;  // the search covered m_buffer[from, end) and found nothing
        qsizetype end = -1;
    };

    // Where needle first occurs at or after offset from of the pending bytes, or -1.
    qsizetype find(Search search, QByteArrayView needle, qsizetype from);
    QByteArrayView pending() const { return QByteArrayView(m_buffer).sliced(m_start); }
    void consume(qsizetype n) { m_start += n; }
    void keepLast(qsizetype n);
    void compact();
    // One step of cutting; false when more bytes are needed.
    bool step(const FrameSink& sink);
    bool stepMarkers(const FrameSink& sink);
    bool stepHeader(qsizetype headerAt);

    QByteArray m_buffer;
    qsizetype m_start = 0;  // bytes before this offset are consumed
    qint64 m_partLength = -1;  // length of the part being collected; -1 = no part open
    Scanned m_scanned[SearchCount];
};
