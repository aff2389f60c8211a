// bench-mjpeg: the shell's MJPEG cutter fed the same bytes in small pieces, as a slow or hostile peer
// sends them, beside feeding them whole. A parser that searched its whole buffer again on every piece
// would cost more per byte the more it holds; the ratio shows whether pieces cost more than the bytes
// they carry. Medians of interleaved repeats. Prints the figures; it judges nothing.
#include "devices/mjpeg_parser.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Bytes with no 0xFF, no CR and no header name: nothing in them ends a part.
QByteArray filler(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

struct Case {
    const char* name;
    QByteArray stream;
};

std::vector<Case> cases(qsizetype size)
{
    const QByteArray body = filler(size);
    QByteArray frames;
    while (frames.size() < size) {
        const QByteArray jpeg = "\xFF\xD8" + filler(60 * 1024) + "\xFF\xD9";
        frames += "--kvthumb\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(jpeg.size())
            + "\r\n\r\n" + jpeg + "\r\n";
    }
    return {{"JPEG start that never ends", "\xFF\xD8" + body},
            {"announced part, never complete",
             "--kvthumb\r\nContent-Length: " + QByteArray::number(MjpegParser::kMaxPartLength) + "\r\n\r\n"
                 + body.first(std::min(size, MjpegParser::kMaxPartLength - 1))},
            {"header line that never ends", "--kvthumb\r\nContent-Length: 12" + body},
            {"60 KiB frames by length", frames}};
}

double feedSeconds(const QByteArray& stream, qsizetype piece, qint64* frames)
{
    MjpegParser parser;
    qint64 count = 0;
    const auto sink = [&count](QByteArrayView) { ++count; };
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < stream.size(); at += piece)
        parser.feed(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)), sink);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    *frames = count;
    return seconds;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({QStringLiteral("mib"), QStringLiteral("Size of each stream in MiB (default 8)."),
                       QStringLiteral("N"), QStringLiteral("8")});
    options.addOption({QStringLiteral("piece"), QStringLiteral("Size of the small pieces in bytes (default 256)."),
                       QStringLiteral("N"), QStringLiteral("256")});
    options.addOption({QStringLiteral("repeats"), QStringLiteral("Interleaved repeats (default 3)."),
                       QStringLiteral("N"), QStringLiteral("3")});
    options.process(app);
    const qsizetype size = options.value(QStringLiteral("mib")).toLongLong() * 1024 * 1024;
    const qsizetype piece = std::max<qsizetype>(1, options.value(QStringLiteral("piece")).toLongLong());
    const int repeats = std::max(1, options.value(QStringLiteral("repeats")).toInt());
    if (size <= 0) {
        std::fprintf(stderr, "bench-mjpeg: --mib must be a positive number\n");
        return 2;
    }

    std::printf("bench-mjpeg: %lld MiB per stream, pieces of %lld bytes against the same bytes whole, median of %d\n",
                static_cast<long long>(size / (1024 * 1024)), static_cast<long long>(piece), repeats);
    for (const Case& c : cases(size)) {
        std::vector<double> inPieces, whole;
        qint64 framesInPieces = 0, framesWhole = 0;
        for (int i = 0; i < repeats; ++i) {
            inPieces.push_back(feedSeconds(c.stream, piece, &framesInPieces));
            whole.push_back(feedSeconds(c.stream, c.stream.size(), &framesWhole));
        }
        const double mib = double(c.stream.size()) / (1024 * 1024);
        const double p = median(inPieces), w = median(whole);
        std::printf("  %-32s pieces %8.2f ms/MiB   whole %8.2f ms/MiB   ratio %6.1fx   frames %lld / %lld\n", c.name,
                    p * 1000 / mib, w * 1000 / mib, w > 0 ? p / w : 0.0, static_cast<long long>(framesInPieces),
                    static_cast<long long>(framesWhole));
    }
    return 0;
}
