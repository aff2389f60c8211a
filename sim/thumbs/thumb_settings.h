#pragma once
// How the thumbnail gateway behaves, faults included; tests change it through POST /__sim/thumbs.

#include <QJsonObject>
#include <QString>

namespace kvsim {

struct ThumbSettings {
    int fps = 10;  // parts per second on every stream
    int ttlSeconds = 300;  // lifetime of a signature; 0 or less signs URLs that are already expired
    int stallAfter = -1;  // parts per stream, after which it stays open and silent; -1 never
    int malformedEvery = 0;  // every Nth part comes after a malformed one (bad length, garbage); 0 never
    int scale = 15;  // the scale the stream configuration names
    bool http1Only = false;  // refuse HTTP/2 prior knowledge as an HTTP/1.1-only server does (400, close)
    bool holdStills = false;  // stills are answered only when released (POST /__sim/release, "phone-snapshot")
    // Not empty: every still is the placeholder picture, marked with this "X-Snapshot-Status" value.
    QString placeholderMark;
    // How every still fails, when not empty: "missing" (404), or a picture that is no usable frame:
    // "short" (99 bytes), "lossless" (its only frame header lossless) or "thin" (2 x 1000 pixels).
    QString stillFault;

    // Starts from the defaults and takes the members given (fps, ttlSeconds, stallAfter,
    // malformedEvery, scale: integers; http1Only, holdStills: booleans; placeholderMark, stillFault: texts).
    // False with the reason for a bad value or an unknown member.
    static bool fromJson(const QJsonObject& json, ThumbSettings* out, QString* error);
    QJsonObject toJson() const;
};

}  // namespace kvsim
