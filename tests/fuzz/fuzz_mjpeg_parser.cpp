// The MJPEG cutter on any stream a thumbnail gateway may send, fed in pieces of any size, with every
// part wanted or every other part passed over: what it holds stays within its caps and nothing is
// held while a part is passed over, every frame is bytes of the stream, and where neither the caps
// nor a mix of the two framings come into play, the pieces give the same frames as the whole stream,
// and wanting every part gives the frames of not asking.
#include "fuzz_check.h"

#include "devices/mjpeg_parser.h"

#include <QList>

#include <vector>

namespace {

constexpr QByteArrayView kLengthHeader("Content-Length:");
constexpr QByteArrayView kStartMarker("\xFF\xD8", 2);

QList<QByteArray> feedInPieces(const QByteArray& stream, const std::vector<qsizetype>& pieces,
                               const MjpegParser::PartFilter& wanted = {})
{
    MjpegParser parser;
    QList<QByteArray> frames;
    const auto sink = [&](QByteArrayView jpeg) {
        FUZZ_CHECK(!jpeg.isEmpty() && jpeg.size() <= MjpegParser::kMaxPartLength);
        frames.append(jpeg.toByteArray());
    };
    qsizetype at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const qsizetype n = std::min(pieces.empty() ? stream.size() : pieces[i % pieces.size()], stream.size() - at);
        parser.feed(QByteArrayView(stream).sliced(at, n), sink, wanted);
        at += n;
        FUZZ_CHECK(parser.bytesToPassOver() == 0 || parser.bufferedBytes() == 0);
        if (parser.partOpen())
            FUZZ_CHECK(parser.bufferedBytes() < MjpegParser::kMaxPartLength);
        else
            FUZZ_CHECK(parser.bufferedBytes() <= MjpegParser::kBufferCap);
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kvfuzz::Input input(data, size);
    // Now and then the body repeated to just past the buffer cap, so that the caps are reached from small
    // inputs; such streams come in pieces of at least 1 KiB.
    const bool repeated = input.byte() % 16 == 0;
    std::vector<qsizetype> pieces(input.byte() % 16);
    for (qsizetype& piece : pieces)
        piece = (repeated ? 1024 : 1) + input.u16() % 4096;
    const std::string_view body = input.rest();
    QByteArray stream(body.data(), qsizetype(body.size()));
    if (repeated && !body.empty()) {
        while (stream.size() < MjpegParser::kBufferCap + MjpegParser::kMarkerlessKeep)
            stream.append(body.data(), qsizetype(body.size()));
    }

    const QList<QByteArray> frames = feedInPieces(stream, pieces);
    bool everyOther = false;
    const QList<QByteArray> thinned = feedInPieces(stream, pieces, [&everyOther] { return everyOther = !everyOther; });
    const bool small = stream.size() <= MjpegParser::kMarkerlessKeep;
    if (small) {
        for (const QByteArray& frame : frames + thinned)
            FUZZ_CHECK(stream.contains(frame));
    }
    // With one framing only, where the pieces end cannot change what is cut.
    if (small && (!stream.contains(kLengthHeader) || !stream.contains(kStartMarker))) {
        FUZZ_CHECK(frames == feedInPieces(stream, {}));
        FUZZ_CHECK(frames == feedInPieces(stream, pieces, [] { return true; }));
    }
    return 0;
}
