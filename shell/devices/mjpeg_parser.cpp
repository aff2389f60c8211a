#include "devices/mjpeg_parser.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr QByteArrayView kLengthHeader("Content-Length:");
constexpr QByteArrayView kLineEnd("\r\n");
constexpr QByteArrayView kBlankLine("\r\n\r\n");
constexpr char kStartMarker[] = "\xFF\xD8";
constexpr char kEndMarker[] = "\xFF\xD9";

}  // namespace

void MjpegParser::reset()
{
    m_buffer.clear();
    m_start = 0;
    m_partLength = -1;
    m_passOver = 0;
    std::fill(std::begin(m_scanned), std::end(m_scanned), Scanned{});
}

qsizetype MjpegParser::find(Search search, QByteArrayView needle, qsizetype from)
{
    const qsizetype at = m_start + from;
    Scanned& scanned = m_scanned[search];
    // What a miss covered needs no second look; a needle may still straddle its end.
    qsizetype begin = at;
    if (scanned.from >= 0 && scanned.from <= at && at <= scanned.end)
        begin = std::max(at, scanned.end - (needle.size() - 1));
    const qsizetype hit = QByteArrayView(m_buffer).indexOf(needle, begin);
    if (hit >= 0) {
        scanned = {};
        return hit - m_start;
    }
    scanned = {at, m_buffer.size()};
    return -1;
}

void MjpegParser::keepLast(qsizetype n)
{
    if (bufferedBytes() > n)
        consume(bufferedBytes() - n);
}

void MjpegParser::compact()
{
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_start);
        // A miss stays a miss on what remains of the bytes it covered.
        for (Scanned& scanned : m_scanned)
            scanned = scanned.end >= m_start
                ? Scanned{std::max<qsizetype>(scanned.from - m_start, 0), scanned.end - m_start}
                : Scanned{};
        m_start = 0;
    }
}

qsizetype MjpegParser::nextTake(QByteArrayView bytes) const
{
    if (m_partLength >= 0)
        return qsizetype(std::min<qint64>(bytes.size(), m_partLength - bufferedBytes()));
    const qsizetype blank = bytes.indexOf(kBlankLine);
    return blank < 0 ? bytes.size() : blank + kBlankLine.size();
}

void MjpegParser::feed(QByteArrayView bytes, const FrameSink& sink, const PartFilter& wanted)
{
    while (!bytes.isEmpty()) {
        const qsizetype passed = qsizetype(std::min<qint64>(m_passOver, bytes.size()));
        m_passOver -= passed;
        bytes = bytes.sliced(passed);
        // Without a filter no part is passed over, and the bytes are taken in whole.
        const qsizetype take = wanted ? nextTake(bytes) : bytes.size();
        m_buffer.append(bytes.first(take));
        bytes = bytes.sliced(take);
        while (step(sink, wanted)) { }
        compact();
    }
    // The cap bounds bytes that belong to no announced part. A part that was announced with a valid
    // length is collected whole, even beyond the cap: cutting it would misalign the stream and a
    // stream of such parts would never yield a frame. Its length limit bounds it instead.
    if (m_partLength < 0 && bufferedBytes() > kBufferCap) {
        keepLast(kBufferKeep);
        compact();
    }
}

bool MjpegParser::step(const FrameSink& sink, const PartFilter& wanted)
{
    if (m_passOver > 0)
        return false;
    if (m_partLength < 0) {
        const qsizetype headerAt = find(LengthHeader, kLengthHeader, 0);
        return headerAt < 0 ? stepMarkers(sink) : stepHeader(headerAt, wanted);
    }
    if (bufferedBytes() < m_partLength)
        return false;
    sink(pending().first(m_partLength));
    consume(m_partLength);
    m_partLength = -1;
    while (pending().startsWith(kLineEnd))
        consume(kLineEnd.size());
    return true;
}

bool MjpegParser::stepMarkers(const FrameSink& sink)
{
    const QByteArrayView data = pending();
    const qsizetype start = find(StartMarker, QByteArrayView(kStartMarker, 2), 0);
    if (start < 0) {
        if (data.size() > kMarkerlessCap)
            keepLast(kMarkerlessKeep);
        return false;
    }
    const qsizetype end = find(EndMarker, QByteArrayView(kEndMarker, 2), start + 2);
    if (end < 0) {
        consume(start);
        return false;
    }
    sink(data.sliced(start, end + 2 - start));
    consume(end + 2);
    return true;
}

bool MjpegParser::stepHeader(qsizetype headerAt, const PartFilter& wanted)
{
    const QByteArrayView data = pending();
    const qsizetype lineEnd = find(LineEnd, kLineEnd, headerAt);
    if (lineEnd < 0)
        return false;
    const qsizetype valueAt = headerAt + kLengthHeader.size();
    bool ok = false;
    const qint64 length = data.sliced(valueAt, lineEnd - valueAt).trimmed().toLongLong(&ok);
    if (!ok || length < 1 || length > kMaxPartLength) {
        consume(lineEnd + kLineEnd.size());  // only the bad header line goes; the next one is looked for
        return true;
    }
    const qsizetype blank = find(BlankLine, kBlankLine, lineEnd);
    if (blank < 0)
        return false;
    consume(blank + kBlankLine.size());
    if (!wanted || wanted()) {
        m_partLength = length;
        return true;
    }
    // What of the part is already held goes now; the rest is passed over as it comes.
    const qsizetype held = qsizetype(std::min<qint64>(length, bufferedBytes()));
    consume(held);
    m_passOver = length - held;
    return true;
}
