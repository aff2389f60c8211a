/*
 * Turns the JSON body of a stream request into checked parameters and back. fromBody loads the
 * defaults, lets readInt overwrite those that are present, and stops at the first bad member,
 * whose message is left in error.
 */
#include "media/stream_params.h"

namespace kvsim {

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 4096;
constexpr qint64 kMinBps = 10000;
constexpr qint64 kMaxBps = 100000000;
constexpr int kMaxFps = 120;
constexpr int kMaxGop = 1000000;

bool readInt(const QJsonObject& body, const char* key, qint64 low, qint64 high, qint64* out, QString* error)
{
    const QJsonValue v = body.value(QLatin1String(key));
    // A missing member is no error: out keeps the default the caller put there.
    if (v.isUndefined())
        return true;
    const double d = v.toDouble(-1);
    // Comparing with the truncated value refuses fractions: 29.5 becomes 29 and differs. Strings
    // and null fail isDouble.
    if (!v.isDouble() || d != double(qint64(d)) || d < double(low) || d > double(high)) {
        *error = QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(low).arg(high);
        return false;
    }
    *out = qint64(d);
    return true;
}

}  // namespace

std::optional<StreamParams> StreamParams::fromBody(const QJsonObject& body, QString* error)
{
    StreamParams p;
    qint64 w = p.width, h = p.height, bps = p.bps, fps = p.fps, gop = p.gop;
    if (!readInt(body, "w", kMinSide, kMaxSide, &w, error) || !readInt(body, "h", kMinSide, kMaxSide, &h, error)
        || !readInt(body, "bps", kMinBps, kMaxBps, &bps, error) || !readInt(body, "fps", 1, kMaxFps, &fps, error)
        || !readInt(body, "gop", 1, kMaxGop, &gop, error))
        return std::nullopt;
    // Clearing the lowest bit rounds down, 751 to 750; kMinSide is even, so the result stays
    // within range.
    p.width = int(w) & ~1;
    p.height = int(h) & ~1;
    p.bps = bps;
    p.fps = int(fps);
    p.gop = int(gop);
    return p;
}

QJsonObject StreamParams::toJson() const
{
    return {{"w", width}, {"h", height}, {"bps", bps}, {"fps", fps}, {"gop", gop}};
}

}  // namespace kvsim
