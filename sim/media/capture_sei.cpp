#include "media/capture_sei.h"

#include <chrono>

namespace kvsim {

namespace {

void appendBigEndian(QByteArray& out, quint64 value)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// Raw payload bytes to NAL bytes: after two zero bytes, a byte of 0..3 gets an 0x03 in front.
QByteArray escapeEmulation(const QByteArray& raw)
{
    QByteArray out;
    out.reserve(raw.size() + raw.size() / 2);
    int zeros = 0;
    for (const char c : raw) {
        const auto b = quint8(c);
        if (zeros >= 2 && b <= 3) {
            out.append(char(3));
            zeros = 0;
        }
        out.append(c);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Offset of the start code of the first slice NAL unit (types 1 to 5), or -1.
qsizetype firstSliceOffset(const QByteArray& au)
{
    const auto* d = reinterpret_cast<const quint8*>(au.constData());
    for (qsizetype i = 0; i + 3 < au.size(); ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        const int type = d[i + 3] & 0x1f;
        if (type >= 1 && type <= 5)
            return i > 0 && d[i - 1] == 0 ? i - 1 : i;
    }
    return -1;
}

}  // namespace

qint64 stageClockUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QByteArray captureSeiNal(const StageTimes& times, quint64 frame)
{
    QByteArray payload(kCaptureSeiUuid, 16);
    appendBigEndian(payload, quint64(times.captureUs));
    appendBigEndian(payload, frame);
    for (const qint64 stage : {times.paintedUs, times.convertedUs, times.encodedUs, times.sentUs})
        appendBigEndian(payload, quint64(stage));

    QByteArray rbsp;
    rbsp.append(char(5));  // payload type: user data unregistered
    rbsp.append(char(payload.size()));  // payload size (64, one byte)
    rbsp.append(payload);
    rbsp.append(char(0x80));  // rbsp trailing bits

    QByteArray nal("\x00\x00\x00\x01\x06", 5);
    nal.append(escapeEmulation(rbsp));
    return nal;
}

QByteArray withCaptureSei(const QByteArray& accessUnit, const StageTimes& times, quint64 frame)
{
    const QByteArray sei = captureSeiNal(times, frame);
    const qsizetype at = qMax<qsizetype>(0, firstSliceOffset(accessUnit));
    QByteArray out;
    out.reserve(accessUnit.size() + sei.size());
    out.append(accessUnit.constData(), at).append(sei).append(accessUnit.constData() + at, accessUnit.size() - at);
    return out;
}

}  // namespace kvsim
