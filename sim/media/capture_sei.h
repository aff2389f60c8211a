#pragma once
// The times of a frame's stages, carried inside its access unit as an H.264 SEI message of type
// "user data unregistered" (NAL type 6, payload type 5), so that a receiver can measure latency end
// to end, and each hop of it, without a side channel. Decoders skip SEI they do not know.
//
// Payload (64 bytes): the 16 bytes of kCaptureSeiUuid, the capture time as microseconds since the
// Unix epoch (8 bytes, big-endian), the frame number of the stream (8 bytes, big-endian), then the
// times the picture was painted, converted to the encoder's YUV, encoded and handed to the socket
// (8 bytes each, big-endian, microseconds since the epoch). Emulation prevention bytes are inserted
// as the standard requires.

#include <QByteArray>

namespace kvsim {

inline constexpr char kCaptureSeiUuid[17] = "KVSIM-CAPTURE-TS";

struct StageTimes {
    qint64 captureUs = 0;  // the screen's moment, before it is painted
    qint64 paintedUs = 0;
    qint64 convertedUs = 0;
    qint64 encodedUs = 0;
    qint64 sentUs = 0;
};

// Microseconds since the Unix epoch, the clock of every stage time.
qint64 stageClockUs();

// The whole NAL unit, start code (00 00 00 01) included.
QByteArray captureSeiNal(const StageTimes& times, quint64 frame);

// The access unit with the SEI placed right before its first slice (after any SPS and PPS).
QByteArray withCaptureSei(const QByteArray& accessUnit, const StageTimes& times, quint64 frame);

}  // namespace kvsim
