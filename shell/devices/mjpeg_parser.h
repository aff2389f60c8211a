#pragma once
// Cuts a received MJPEG byte stream into JPEG frames: by the "Content-Length" of each part where the
// parts announce one (boundary lines and other part headers are skipped unread), else by the JPEG
// start and end markers. Whatever arrives, the bytes held stay bounded, and no byte is searched twice
// for the same thing: the cost of a received piece does not grow with what is already buffered. A part
// announced by length that its reader does not want is passed over by that length as its bytes come:
// they are neither held nor searched.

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
    // Asked once for each part announced by length, when its headers have arrived: false passes it over.
    using PartFilter = std::function<bool()>;

    // Takes the next received bytes and hands every frame they complete to sink, oldest first. The
    // view is valid only during the call. Without a filter every part is wanted.
    void feed(QByteArrayView bytes, const FrameSink& sink, const PartFilter& wanted = {});
    void reset();

    qsizetype bufferedBytes() const { return m_buffer.size() - m_start; }
    bool partOpen() const { return m_partLength >= 0; }
    qint64 bytesToPassOver() const { return m_passOver; }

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
    // How many of the next received bytes to take in at once when parts may be passed over: what the
    // open part still needs, or up to the next blank line (the end of a part's headers), so that the
    // bytes of a part passed over are never held.
    qsizetype nextTake(QByteArrayView bytes) const;
    // One step of cutting; false when more bytes are needed.
    bool step(const FrameSink& sink, const PartFilter& wanted);
    bool stepMarkers(const FrameSink& sink);
    bool stepHeader(qsizetype headerAt, const PartFilter& wanted);

    QByteArray m_buffer;
    qsizetype m_start = 0;  // bytes before this offset are consumed
    qint64 m_partLength = -1;  // length of the part being collected; -1 = no part open
    qint64 m_passOver = 0;  // bytes of an unwanted part still to come
    Scanned m_scanned[SearchCount];
};
