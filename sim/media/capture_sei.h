#pragma once
// The capture time of a frame, carried inside its access unit as an H.264 SEI message of type
// "user data unregistered" (NAL type 6, payload type 5), so that a receiver can measure latency end
// to end without a side channel. Decoders skip SEI they do not know.
//
// Payload: the 16 bytes of kCaptureSeiUuid, the capture time as microseconds since the Unix epoch
// (8 bytes, big-endian), then the frame number of the stream (8 bytes, big-endian). Emulation
// prevention bytes are inserted as the standard requires.

#include <QByteArray>

namespace kvsim {

inline constexpr char kCaptureSeiUuid[17] = "KVSIM-CAPTURE-TS";

// The whole NAL unit, start code (00 00 00 01) included.
QByteArray captureSeiNal(qint64 captureUs, quint64 frame);

// The access unit with the SEI placed right before its first slice (after any SPS and PPS).
QByteArray withCaptureSei(const QByteArray& accessUnit, qint64 captureUs, quint64 frame);

}  // namespace kvsim
